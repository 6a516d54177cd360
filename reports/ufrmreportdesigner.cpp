/*
 * Edits a report template on screen: DesignCanvas draws its bands one under another at four pixels
 * per millimetre and turns presses, drags and keys into calls on the designer, while the side
 * panel shows and edits the selected cell. TfrmReportDesigner owns the template, the selection as
 * a band and cell index, and an undo stack of whole-template copies taken before each change or
 * drag. showProperties fills the editors from the selection and applyProperties writes them back,
 * with m_showing keeping the first from triggering the second. EditReportTemplate loads a file,
 * runs the window modally and reports whether a save happened.
 */
#include "ufrmreportdesigner.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/report/reportengine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace vestra {

namespace {

// Canvas scale: a 10 mm band is 40 pixels tall. The next four constants are in pixels.
constexpr double PixelsPerMM = 4.0;
constexpr int PaperLeft = 20;
constexpr int TopPadding = 10;
constexpr int TitleHeight = 20;
constexpr int BandGap = 8;
// How close to a cell's lower right corner a press starts a resize.
constexpr double HandleMM = 2.0;
// At most this many snapshots are kept; the oldest is dropped first.
constexpr int UndoDepth = 50;

double snap(double mm)
{
    // Rounds to the nearest multiple of Step; with a Step of 0.5, 3.3 mm becomes 3.5 and 3.2
    // becomes 3.0.
    return std::round(mm / TfrmReportDesigner::Step) * TfrmReportDesigner::Step;
}

QString bandTitle(report::BandKind kind)
{
    switch (kind) {
    case report::BandKind::PageHeader:
        return QStringLiteral("页眉（每页）");
    case report::BandKind::MasterData:
        return QStringLiteral("明细（每行一次）");
    case report::BandKind::PageFooter:
        return QStringLiteral("页脚（每页）");
    case report::BandKind::Summary:
        return QStringLiteral("汇总（仅末页）");
    }
    // Reached only for a value outside the four kinds, giving an empty title.
    return {};
}

} // namespace

// The bands and their cells, drawn at a fixed scale, edited with the mouse and keys.
class DesignCanvas : public QWidget {
public:
    explicit DesignCanvas(TfrmReportDesigner *designer) : QWidget(designer), m_designer(designer)
    {
        setObjectName(QStringLiteral("DesignCanvas"));
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

    // Must follow any change to the number or height of bands, because the scroll area sizes
    // itself from this widget. Example: bands of 10 and 5.2 mm give 10 + (20+40+8) + (20+21+8) +
    // 10 = 137 pixels, the 20.8 pixels of the second band rounded up as bandOrigin does. The width
    // is the paper width in pixels plus PaperLeft on both sides.
    void relayout()
    {
        const report::ReportTemplate &t = m_designer->m_template;
        int height = TopPadding;
        for (const report::Band &band : t.bands)
            height += TitleHeight + int(std::ceil(band.height * PixelsPerMM)) + BandGap;
        resize(int(t.page.sizeMM().width() * PixelsPerMM) + 2 * PaperLeft, height + TopPadding);
        update();
    }

    // Where a point of a band (millimetres from its top left) is on the canvas.
    QPoint pointOf(int band, QPointF mm) const
    {
        // The origin already includes the left margin, so x = 0 is the left edge of the body, not
        // of the paper.
        const QPointF origin = bandOrigin(band);
        return QPointF(origin.x() + mm.x() * PixelsPerMM, origin.y() + mm.y() * PixelsPerMM).toPoint();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const report::ReportTemplate &t = m_designer->m_template;
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xE6, 0xE6, 0xE6));
        painter.setRenderHint(QPainter::Antialiasing);
        const double paperWidth = t.page.sizeMM().width() * PixelsPerMM;
        const double bodyWidth = (t.page.sizeMM().width() - t.page.margins.left() - t.page.margins.right()) * PixelsPerMM;
        for (int b = 0; b < t.bands.size(); ++b) {
            const report::Band &band = t.bands.at(b);
            const QPointF origin = bandOrigin(b);
            // The title bar fills the TitleHeight pixels above the band origin and spans the whole
            // paper width, margins included.
            const QRectF title(PaperLeft, origin.y() - TitleHeight, paperWidth, TitleHeight);
            painter.fillRect(title, QColor(0x3C, 0x5A, 0x82));
            painter.setPen(Qt::white);
            painter.setFont(font());
            painter.drawText(title.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             bandTitle(band.kind) + QStringLiteral("  高 %1 mm").arg(band.height));
            const QRectF paper(PaperLeft, origin.y(), paperWidth, band.height * PixelsPerMM);
            painter.fillRect(paper, Qt::white);
            painter.setPen(QPen(QColor(0xB0, 0xC4, 0xDE), 1, Qt::DotLine));
            // The dotted rectangle marks the body between the left and right margins, where cell
            // coordinates start.
            painter.drawRect(QRectF(origin.x(), origin.y(), bodyWidth, band.height * PixelsPerMM));
            for (int c = 0; c < band.cells.size(); ++c)
                paintCell(painter, origin, band.cells.at(c), CellRef{b, c} == m_designer->m_selection);
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Takes focus first so that arrow and Delete keys reach this canvas after a click.
        setFocus();
        if (event->button() != Qt::LeftButton)
            return;
        const CellRef hit = cellAt(event->position());
        // A press on empty paper selects nothing, which clears the current selection.
        m_designer->select(hit);
        m_dragging = hit.isValid();
        m_dragStarted = false;
        if (!m_dragging)
            return;
        m_pressed = event->position();
        // The cell's rectangle at the press is kept so every move is computed from it rather than
        // from the previous move, and snapping errors cannot add up.
        m_startRect = m_designer->selectedCell()->rect;
        const QPointF corner = pointOf(hit.band, m_startRect.bottomRight());
        // A press within HandleMM of the lower right corner on both axes, 8 pixels at this scale,
        // resizes instead of moving.
        m_resizing = std::abs(corner.x() - m_pressed.x()) <= HandleMM * PixelsPerMM &&
                     std::abs(corner.y() - m_pressed.y()) <= HandleMM * PixelsPerMM;
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_dragging || !(event->buttons() & Qt::LeftButton))
            return;
        const QPointF delta = (event->position() - m_pressed) / PixelsPerMM;
        // Until the pointer has moved at least one Step on some axis nothing changes, so a plain
        // click leaves no undo entry; the first real move takes the one snapshot for the whole
        // drag.
        if (!m_dragStarted) {
            if (std::abs(delta.x()) < Step() && std::abs(delta.y()) < Step())
                return;
            m_designer->rememberForUndo();
            m_dragStarted = true;
        }
        QRectF rect = m_startRect;
        // Width stays at least one Step and height at least zero; a move snaps the new top left
        // corner itself, so the cell lands on the grid even if it started off it.
        if (m_resizing)
            rect.setSize(QSizeF(std::max(Step(), snap(m_startRect.width() + delta.x())),
                                std::max(0.0, snap(m_startRect.height() + delta.y()))));
        else
            rect.moveTopLeft(QPointF(snap(m_startRect.x() + delta.x()), snap(m_startRect.y() + delta.y())));
        // setSelectionRect takes no snapshot of its own and relies on the one taken when the drag
        // started.
        m_designer->setSelectionRect(rect);
    }

    // Ending the drag is enough, since every move already wrote the cell.
    void mouseReleaseEvent(QMouseEvent *) override { m_dragging = false; }

    void keyPressEvent(QKeyEvent *event) override
    {
        double dx = 0, dy = 0;
        switch (event->key()) {
        case Qt::Key_Left:
            dx = -Step();
            break;
        case Qt::Key_Right:
            dx = Step();
            break;
        case Qt::Key_Up:
            dy = -Step();
            break;
        case Qt::Key_Down:
            dy = Step();
            break;
        case Qt::Key_Delete:
            m_designer->deleteCell();
            return;
        default:
            // Unhandled keys go to QWidget so they can reach the parent.
            QWidget::keyPressEvent(event);
            return;
        }
        // With Shift the arrow step becomes a size change: right and down grow the cell, left and
        // up shrink it.
        if (event->modifiers() & Qt::ShiftModifier)
            m_designer->resizeSelection(dx, dy);
        else
            m_designer->moveSelection(dx, dy);
    }

private:
    static constexpr double Step() { return TfrmReportDesigner::Step; }

    // Each earlier band adds its title, its height rounded up to whole pixels and the gap, so the
    // result is this band's body origin below its title bar. An index past the last band gives the
    // point after all of them.
    QPointF bandOrigin(int band) const
    {
        const report::ReportTemplate &t = m_designer->m_template;
        double y = TopPadding;
        for (int b = 0; b < band && b < t.bands.size(); ++b)
            y += TitleHeight + std::ceil(t.bands.at(b).height * PixelsPerMM) + BandGap;
        return QPointF(PaperLeft + t.page.margins.left() * PixelsPerMM, y + TitleHeight);
    }

    CellRef cellAt(QPointF position) const
    {
        const report::ReportTemplate &t = m_designer->m_template;
        for (int b = 0; b < t.bands.size(); ++b) {
            const QPointF origin = bandOrigin(b);
            const QPointF mm = (position - origin) / PixelsPerMM;
            // A press up to HandleMM above or below a band still counts for it, so a corner handle
            // on the band's edge can be grabbed.
            if (mm.y() < -HandleMM || mm.y() > t.bands.at(b).height + HandleMM)
                continue;
            // The cell drawn last is on top.
            const QList<report::Cell> &cells = t.bands.at(b).cells;
            for (int c = int(cells.size()) - 1; c >= 0; --c) {
                // normalized lets cells with negative width or height, which the editors allow,
                // still be hit; growing by 1 mm on each side makes thin lines and zero-height
                // cells clickable.
                const QRectF area = cells.at(c).rect.normalized().adjusted(-1, -1, 1, 1);
                if (area.contains(mm))
                    return CellRef{b, c};
            }
        }
        // An empty CellRef means nothing was hit.
        return {};
    }

    void paintCell(QPainter &painter, QPointF origin, const report::Cell &cell, bool selected) const
    {
        const QRectF rect(origin.x() + cell.rect.x() * PixelsPerMM, origin.y() + cell.rect.y() * PixelsPerMM,
                          cell.rect.width() * PixelsPerMM, cell.rect.height() * PixelsPerMM);
        // Line width is in millimetres; anything under a quarter millimetre is drawn one pixel
        // wide.
        const QPen ink(Qt::black, std::max(1.0, cell.lineWidth * PixelsPerMM));
        switch (cell.kind) {
        case report::CellKind::Line:
            painter.setPen(ink);
            // A line runs from the top left to the bottom right of its rect, so the width and
            // height set its direction.
            painter.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        case report::CellKind::Picture: {
            const QImage image = QImage::fromData(cell.image);
            if (!image.isNull()) {
                // The image is scaled to fit the cell keeping its aspect ratio and centred in it;
                // data that is not an image draws nothing.
                QRectF place(QPointF(0, 0), QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio));
                place.moveCenter(rect.center());
                painter.drawImage(place, image);
            }
            break;
        }
        case report::CellKind::Text: {
            painter.setPen(QPen(QColor(0xD0, 0xD0, 0xD0), 1, Qt::DotLine));
            painter.drawRect(rect);
            QFont font = report::cellFont(cell.font);
            // Points become pixels through millimetres: a 10.5 pt font is 3.70 mm, 14.8 pixels,
            // drawn at 15, and never less than one pixel.
            font.setPixelSize(std::max(1, int(std::lround(cell.font.size * 25.4 / 72.0 * PixelsPerMM))));
            painter.setFont(font);
            // Cells with a visibility condition get their own colour so they stand out from
            // unconditional ones.
            painter.setPen(cell.visibleIf.isEmpty() ? QColor(Qt::black) : QColor(0x99, 0x33, 0x00));
            painter.drawText(rect.adjusted(3, 0, -3, 0), int(cell.align) | (cell.wrap ? Qt::TextWordWrap : 0), cell.text);
            break;
        }
        case report::CellKind::Frame:
            break;
        }
        // A Frame cell with no sides chosen draws all four, so it never looks empty on the canvas.
        const int frame = cell.kind == report::CellKind::Frame && !cell.frame ? int(report::FrameAll) : cell.frame;
        painter.setPen(ink);
        if (frame & report::FrameLeft)
            painter.drawLine(rect.topLeft(), rect.bottomLeft());
        if (frame & report::FrameTop)
            painter.drawLine(rect.topLeft(), rect.topRight());
        if (frame & report::FrameRight)
            painter.drawLine(rect.topRight(), rect.bottomRight());
        if (frame & report::FrameBottom)
            painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        if (selected) {
            painter.setPen(QPen(QColor(0x1E, 0x64, 0xDC), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect.normalized().adjusted(-1, -1, 1, 1));
            // The 8-pixel square centred on the lower right corner marks where a press starts a
            // resize.
            painter.fillRect(QRectF(rect.bottomRight() - QPointF(4, 4), QSizeF(8, 8)), QColor(0x1E, 0x64, 0xDC));
        }
    }

    TfrmReportDesigner *m_designer;
    bool m_dragging = false;
    bool m_dragStarted = false;
    bool m_resizing = false;
    QPointF m_pressed;
    QRectF m_startRect;
};

TfrmReportDesigner::TfrmReportDesigner(QWidget *parent) : TfrmBase(QStringLiteral("frmReportDesigner"), parent)
{
    setWindowTitle(QStringLiteral("报表设计"));
    m_canvas = new DesignCanvas(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrDesign"));
    m_scroll->setWidget(m_canvas);
    m_scroll->setAlignment(Qt::AlignHCenter);

    auto *panel = new QWidget(this);
    panel->setFixedWidth(250);
    auto *form = new QFormLayout(panel);
    lbKind = new QLabel(panel);
    edtText = new QLineEdit(panel);
    edtText->setObjectName(QStringLiteral("edtText"));
    edtText->setPlaceholderText(QStringLiteral("文字，或 [ADODetail.数量] 这样的字段"));
    edtFormat = new QLineEdit(panel);
    edtFormat->setObjectName(QStringLiteral("edtFormat"));
    edtFormat->setPlaceholderText(QStringLiteral("如 0.00 或 yyyy-MM-dd"));
    // Editors hold one decimal and step by Step; positions may go up to 50 mm left of or above the
    // body, sizes down to -400 mm.
    const auto spin = [panel](const QString &name, double minimum) {
        auto *box = new QDoubleSpinBox(panel);
        box->setObjectName(name);
        box->setRange(minimum, 400);
        box->setDecimals(1);
        box->setSingleStep(Step);
        box->setSuffix(QStringLiteral(" mm"));
        return box;
    };
    spnX = spin(QStringLiteral("spnX"), -50);
    spnY = spin(QStringLiteral("spnY"), -50);
    spnW = spin(QStringLiteral("spnW"), -400);
    spnH = spin(QStringLiteral("spnH"), -400);
    cmbFont = new QFontComboBox(panel);
    cmbFont->setObjectName(QStringLiteral("cmbFont"));
    spnSize = new QDoubleSpinBox(panel);
    spnSize->setObjectName(QStringLiteral("spnSize"));
    spnSize->setRange(4, 72);
    spnSize->setDecimals(1);
    spnSize->setSuffix(QStringLiteral(" 磅"));
    chkBold = new QCheckBox(QStringLiteral("粗体"), panel);
    chkBold->setObjectName(QStringLiteral("chkBold"));
    cmbAlign = new QComboBox(panel);
    cmbAlign->setObjectName(QStringLiteral("cmbAlign"));
    // Each item stores a Qt horizontal alignment flag, which applyProperties joins with the cell's
    // vertical flags.
    cmbAlign->addItem(QStringLiteral("左对齐"), int(Qt::AlignLeft));
    cmbAlign->addItem(QStringLiteral("居中"), int(Qt::AlignHCenter));
    cmbAlign->addItem(QStringLiteral("右对齐"), int(Qt::AlignRight));
    form->addRow(QStringLiteral("类型"), lbKind);
    form->addRow(QStringLiteral("内容"), edtText);
    form->addRow(QStringLiteral("格式"), edtFormat);
    form->addRow(QStringLiteral("左"), spnX);
    form->addRow(QStringLiteral("上"), spnY);
    form->addRow(QStringLiteral("宽"), spnW);
    form->addRow(QStringLiteral("高"), spnH);
    form->addRow(QStringLiteral("字体"), cmbFont);
    form->addRow(QStringLiteral("字号"), spnSize);
    form->addRow(QString(), chkBold);
    form->addRow(QStringLiteral("对齐"), cmbAlign);
    auto *hint = new QLabel(QStringLiteral("拖动单元移动位置，拖动右下角改变大小；方向键移动 0.5 mm，Shift+方向键改变大小。"), panel);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #555"));
    form->addRow(hint);

    const auto button = [this](const QString &name, const QString &text) {
        auto *result = new QPushButton(text, this);
        result->setObjectName(name);
        result->setAutoDefault(false);
        return result;
    };
    btnAdd = button(QStringLiteral("btnAdd"), QStringLiteral("添加[&A]"));
    btnDelete = button(QStringLiteral("btnDelete"), QStringLiteral("删除[&D]"));
    btnUndo = button(QStringLiteral("btnUndo"), QStringLiteral("撤销[&Z]"));
    btnSave = button(QStringLiteral("btnSave"), QStringLiteral("保存[&S]"));
    btnClose = button(QStringLiteral("btnClose"), QStringLiteral("关闭[&Q]"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnAdd, btnDelete, btnUndo})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);

    auto *body = new QHBoxLayout;
    body->addWidget(m_scroll, 1);
    body->addWidget(panel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, [this] { addCell(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { deleteCell(); });
    connect(btnUndo, &QPushButton::clicked, this, [this] { undo(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { save(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { closeWindow(); });
    // Text fields apply when editing finishes, every other editor on each change; m_showing stops
    // showProperties' own writes from coming back here.
    connect(edtText, &QLineEdit::editingFinished, this, [this] { applyProperties(); });
    connect(edtFormat, &QLineEdit::editingFinished, this, [this] { applyProperties(); });
    for (QDoubleSpinBox *box : {spnX, spnY, spnW, spnH, spnSize})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { applyProperties(); });
    connect(cmbFont, &QFontComboBox::currentFontChanged, this, [this] { applyProperties(); });
    connect(chkBold, &QCheckBox::toggled, this, [this] { applyProperties(); });
    connect(cmbAlign, &QComboBox::currentIndexChanged, this, [this] { applyProperties(); });
    resize(1160, 720);
    // Run once at the end so the editors start disabled while nothing is selected.
    showProperties();
}

QWidget *TfrmReportDesigner::canvas() const
{
    return m_canvas;
}

QPoint TfrmReportDesigner::canvasPoint(int band, QPointF mm) const
{
    return m_canvas->pointOf(band, mm);
}

void TfrmReportDesigner::loadTemplate(const QString &path)
{
    // load may throw; the state below is reset only after it returns, and EditReportTemplate deals
    // with the exception.
    m_template = report::ReportTemplate::load(path);
    m_path = path;
    // Snapshots of the earlier template are dropped so undo cannot bring it back into this file.
    m_undo.clear();
    m_modified = false;
    m_selection = {};
    setWindowTitle(QStringLiteral("报表设计 - ") + QFileInfo(path).fileName());
    m_canvas->relayout();
    showProperties();
}

report::Cell *TfrmReportDesigner::selectedCell()
{
    // The selection is index based and can point past a band or cell after an undo or delete;
    // every user of the selection goes through this check.
    if (!m_selection.isValid() || m_selection.band >= m_template.bands.size() ||
        m_selection.cell >= m_template.bands[m_selection.band].cells.size())
        return nullptr;
    return &m_template.bands[m_selection.band].cells[m_selection.cell];
}

void TfrmReportDesigner::select(CellRef cell)
{
    m_selection = cell;
    // A reference to a cell that does not exist becomes no selection.
    if (!selectedCell())
        m_selection = {};
    showProperties();
    m_canvas->update();
}

void TfrmReportDesigner::rememberForUndo()
{
    // Copies the whole template; callers run it before changing anything, so undo returns to the
    // state before the change.
    m_undo.append(m_template);
    if (m_undo.size() > UndoDepth)
        m_undo.removeFirst();
}

void TfrmReportDesigner::changed()
{
    m_modified = true;
    m_canvas->update();
    showProperties();
}

// Takes no snapshot; the drag that calls it took one when it started.
void TfrmReportDesigner::setSelectionRect(const QRectF &rect)
{
    if (report::Cell *cell = selectedCell()) {
        cell->rect = rect;
        changed();
    }
}

void TfrmReportDesigner::moveSelection(double dx, double dy)
{
    if (report::Cell *cell = selectedCell()) {
        // Each arrow press is its own undo step.
        rememberForUndo();
        cell->rect.translate(dx, dy);
        changed();
    }
}

void TfrmReportDesigner::resizeSelection(double dw, double dh)
{
    if (report::Cell *cell = selectedCell()) {
        rememberForUndo();
        // Same limits as a mouse resize: width at least Step, height at least zero.
        cell->rect.setWidth(std::max(Step, cell->rect.width() + dw));
        cell->rect.setHeight(std::max(0.0, cell->rect.height() + dh));
        changed();
    }
}

void TfrmReportDesigner::addCell()
{
    if (m_template.bands.isEmpty())
        return;
    // New cells go into the selected cell's band, or into the first band when nothing is selected.
    const int band = m_selection.isValid() ? m_selection.band : 0;
    rememberForUndo();
    report::Cell cell;
    cell.text = QStringLiteral("文字");
    // 30 mm wide and 6 mm tall, lower if the band is shorter but never under Step: a 4 mm band
    // gives a 4 mm cell, a 10 mm band a 6 mm one.
    cell.rect = QRectF(0, 0, 30, std::min(6.0, std::max(Step, m_template.bands[band].height)));
    m_template.bands[band].cells.append(cell);
    m_selection = CellRef{band, int(m_template.bands[band].cells.size()) - 1};
    changed();
    // Focus moves to the canvas so the arrow keys move the new cell at once.
    m_canvas->setFocus();
}

void TfrmReportDesigner::deleteCell()
{
    if (!selectedCell())
        return;
    rememberForUndo();
    m_template.bands[m_selection.band].cells.removeAt(m_selection.cell);
    // Later cells of the band shift down one index, so the selection is cleared rather than left
    // on a neighbour.
    m_selection = {};
    changed();
}

void TfrmReportDesigner::undo()
{
    if (m_undo.isEmpty())
        return;
    // takeLast removes the snapshot, so repeated undos walk back through older states one at a
    // time.
    m_template = m_undo.takeLast();
    // The restored template may have fewer cells than the selection points at.
    if (!selectedCell())
        m_selection = {};
    changed();
    // relayout follows because the restored band list can differ in number or height from the
    // current one.
    m_canvas->relayout();
}

bool TfrmReportDesigner::save()
{
    try {
        // Only TemplateError is caught and reported here; any other exception leaves this method.
        m_template.save(m_path);
    } catch (const report::TemplateError &e) {
        forms::ShowInfo(QString::fromStdString(e.what()));
        return false;
    }
    m_modified = false;
    // Later edits do not clear m_saved, so it records whether any save succeeded in this window.
    m_saved = true;
    return true;
}

void TfrmReportDesigner::FormCloseQuery(bool &canClose)
{
    if (!m_modified)
        return;
    // Yes closes only if the save worked, No closes and drops the edits, any other answer keeps
    // the window open.
    switch (forms::askYesNoCancel(QStringLiteral("报表格式已修改，是否保存？"))) {
    case forms::Answer::Yes:
        canClose = save();
        break;
    case forms::Answer::No:
        break;
    default:
        canClose = false;
    }
}

void TfrmReportDesigner::showProperties()
{
    m_showing = true;
    const report::Cell *cell = selectedCell();
    const bool text = cell && cell->kind == report::CellKind::Text;
    // Position and size apply to every kind of cell, the text properties only to text cells.
    for (QWidget *editor : std::initializer_list<QWidget *>{spnX, spnY, spnW, spnH})
        editor->setEnabled(cell);
    for (QWidget *editor : std::initializer_list<QWidget *>{edtText, edtFormat, cmbFont, spnSize, chkBold, cmbAlign})
        editor->setEnabled(text);
    btnDelete->setEnabled(cell);
    btnUndo->setEnabled(!m_undo.isEmpty());
    if (cell) {
        static const char *const kinds[] = {"文字", "直线", "边框", "图片"};
        lbKind->setText(QString::fromUtf8(kinds[int(cell->kind)]) +
                        (cell->visibleIf.isEmpty() ? QString() : QStringLiteral("（条件：%1）").arg(cell->visibleIf)));
        spnX->setValue(cell->rect.x());
        spnY->setValue(cell->rect.y());
        spnW->setValue(cell->rect.width());
        spnH->setValue(cell->rect.height());
        edtText->setText(cell->text);
        edtFormat->setText(cell->format);
        cmbFont->setCurrentFont(QFont(cell->font.family));
        spnSize->setValue(cell->font.size);
        chkBold->setChecked(cell->font.bold);
        // Only the horizontal part of the alignment is matched; one not in the list shows as the
        // first entry, left.
        cmbAlign->setCurrentIndex(std::max(0, cmbAlign->findData(int(cell->align & Qt::AlignHorizontal_Mask))));
    } else {
        lbKind->setText(QStringLiteral("（未选择单元）"));
        edtText->clear();
        edtFormat->clear();
    }
    m_showing = false;
}

void TfrmReportDesigner::applyProperties()
{
    report::Cell *cell = selectedCell();
    if (m_showing || !cell)
        return;
    // Works on a copy so that, when nothing really changed, the cell is untouched and no undo
    // entry is made.
    report::Cell edited = *cell;
    // Example: a cell at x 12.24 shows 12.2; while the four values all stay within 0.05, 12.24 is
    // kept, but once any one of them moves, all four take the editors' rounded values.
    edited.rect = QRectF(spnX->value(), spnY->value(), spnW->value(), spnH->value());
    if (cell->kind == report::CellKind::Text) {
        edited.text = edtText->text();
        edited.format = edtFormat->text();
        edited.font.family = cmbFont->currentFont().family();
        edited.font.size = spnSize->value();
        edited.font.bold = chkBold->isChecked();
        // The vertical part of the old alignment is kept, since the list sets only the horizontal
        // part.
        edited.align = Qt::Alignment(cmbAlign->currentData().toInt()) | (cell->align & Qt::AlignVertical_Mask);
    }
    // The editors show values rounded to what they hold: only what the user
    // changed is taken over.
    if (std::abs(edited.rect.x() - cell->rect.x()) < 0.05 && std::abs(edited.rect.y() - cell->rect.y()) < 0.05 &&
        std::abs(edited.rect.width() - cell->rect.width()) < 0.05 && std::abs(edited.rect.height() - cell->rect.height()) < 0.05)
        edited.rect = cell->rect;
    // Comparing through QFont stops a family name the font box reports differently from counting
    // as a change.
    if (cmbFont->currentFont().family() == QFont(cell->font.family).family())
        edited.font.family = cell->font.family;
    if (std::abs(edited.font.size - cell->font.size) < 0.05)
        edited.font.size = cell->font.size;
    // An unchanged cell gets no undo entry and no modified mark.
    if (edited == *cell)
        return;
    rememberForUndo();
    *cell = edited;
    changed();
}

bool EditReportTemplate(const QString &path)
{
    QPointer<TfrmReportDesigner> designer = CreateForm<TfrmReportDesigner>();
    try {
        designer->loadTemplate(path);
    } catch (...) {
        // If loading throws, the form is deleted before the exception goes on to the caller.
        delete designer.data();
        throw;
    }
    // The QPointer becomes null if the form is deleted while shown, which the check below allows
    // for and which makes the final delete a no-op.
    forms::ShowModalForm(designer);
    const bool saved = designer && designer->wasSaved();
    delete designer.data();
    return saved;
}

} // namespace vestra
