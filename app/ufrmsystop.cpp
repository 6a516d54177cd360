/*
 * Builds the desktop board: three cards inside a scroll area on a fixed-size window, filled with
 * picture buttons described by the spec tables below (name, caption, picture, form number).
 * addButton makes each button, stores its form number in m_formNumbers under the button's name and
 * opens that form on click. While the cards are built, m_arrows records which two steps each flow
 * arrow joins, and m_groups records which buttons each row name, card or divider holds.
 * showOpenable later uses these records: it hides the buttons the user may not open, then arrows
 * with a hidden end, then holders with no shown button.
 */
#include "ufrmsystop.h"
#include "platform/widgets/imagebutton.h"
#include "ufrmmain.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <algorithm>

static void initIcons()
{
    // Q_INIT_RESOURCE has to be used outside any namespace, hence this helper above namespace
    // vestra.
    Q_INIT_RESOURCE(icons);
}

namespace vestra {

using widgets::ImageButton;

namespace {

// Design size of the board (it is not sizeable); larger when its fonts need it.
constexpr QSize DesignSize(860, 560);

const QColor ReportColor(0x15, 0x65, 0xc0);
const QColor TitleColor(0x1f, 0x2d, 0x3d);
const QColor HintColor(0x7a, 0x86, 0x94);

// A picture that is only drawn: the arrows between the steps of the flow.
class SvgPicture : public QWidget {
public:
    SvgPicture(const QString &resource, const QSize &size, QWidget *parent)
        : QWidget(parent), m_renderer(resource)
    {
        setFixedSize(size);
        // Clicks pass through the arrow to whatever lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The picture keeps its proportions and is centred. Example: a 24×24 picture in a 52×22
        // arrow box scales to 22×22 and is drawn at x = 15, y = 0.
        const QSizeF picture = QSizeF(m_renderer.defaultSize()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - picture.width()) / 2, (height() - picture.height()) / 2), picture);
        m_renderer.render(&painter, target);
    }

private:
    QSvgRenderer m_renderer;
};

QFrame *newCard(const QString &name, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    // The selector names the object, so border and rounding apply to this frame only and not to
    // QFrame children such as the report card's divider line.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: #ffffff; border: 1px solid #dce3ea;"
                                       " border-radius: 10px; }")
                            .arg(name));
    return card;
}

QLabel *newTitle(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    QFont font = title->font();
    // 1.5 points larger than the label's own font, and bold.
    font.setPointSizeF(font.pointSizeF() + 1.5);
    font.setBold(true);
    title->setFont(font);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, colour);
    title->setPalette(palette);
    return title;
}

QLabel *newHint(const QString &text, QWidget *parent)
{
    auto *hint = new QLabel(text, parent);
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, HintColor);
    hint->setPalette(palette);
    return hint;
}

} // namespace

namespace {

// Each button: name, caption, picture, form number.
// The flow of the daily work, three rows.
const char *const ProcessRows[3][3][4] = {
    {{"ImgBtn3", "入库单", "receipt", "frmrkd"},
     {"ImgBtnDBD", "调拨单", "transfer", "frmdbd"},
     {"ImgBtnXSD", "销售单", "sale", "frmxsd"}},
    {{"ImgKCPDZBD", "盘点准备单", "stocktake-prep", "frmKCPDZBD"},
     {"ImgBtnKCPDD", "盘点单", "stocktake", "frmKCPDD"},
     {"ImgBtnKCTZD", "调整单", "adjustment", "frmKCTZD"}},
    {{"ImgBtn1", "成本核算与分摊", "costing", "frmcpcbhs"},
     {"ImgBtnKCYJ", "存货月结", "month-close", "frmCPYJZ"},
     {nullptr, nullptr, nullptr, nullptr}},
};
// Row labels, in the order of the rows of ProcessRows.
const char *const ProcessRowNames[3] = {"商品流转", "库存盘点", "期末结算"};
// Names of the arrows before the second and third step of each row; the third row has a single
// arrow because it has only two steps.
const char *const ArrowNames[3][2] = {{"Image5", "Image1"}, {"Image2", "Image3"}, {"Image4", nullptr}};

const char *const ReportButtons[][4] = {
    {"ImgBtnRKBB", "入库报表", "report-receipt", "frmreportrk"},
    {"ImgBtnDBBB", "调拨报表", "report-transfer", "frmreportdb"},
    {"ImgBtnXSBB", "销售报表", "report-sales", "frmreportxs"},
    {"ImgBtnXSLRBB", "销售利润报表", "report-profit", "frmXSLRMXHZB"},
    {"ImgBtnXSFKBB", "销售付款报表", "report-payment", "frmXSFKTJMXHZB"},
    {"ImgBtnKCFBBB", "库存分布报表", "report-stock", "frmcpkccx"},
    {"ImgBtnHPJCBB", "货品进出报表", "report-movement", "frmcxgn"},
    {"ImgBtn2", "成本历史查询", "report-cost-history", "frmRptCPCBJLSCX"},
    {"ImgBtnJZBB", "存货月结报表", "report-month-close", "frmRptCPYKC"},
};
// Placed below the divider in the report card.
const char *const OfficeButtons[][4] = {
    {"ImgBtn6", "员工考勤记录", "attendance", "frmykkq"},
    {"ImgBtn5", "邮件群发", "mail", "SendEMailForm"},
};

// A null name ends a row early: the first row has eight buttons, the second nine.
const char *const StripRows[2][9][4] = {
    {{"ImgBtn4", "公司档案", "company", "frmgsda"},
     {"ImgBtnYGDA", "员工档案", "employee", "frmygda"},
     {"ImgBtnKHDA", "客户档案", "customer", "frmkhda"},
     {"ImgBtnCSDA", "厂商档案", "supplier", "frmcsda"},
     {"ImgBtnCPDA", "货品档案", "product", "frmcpdawh"},
     {"ImgBtnHPTM", "货品尺码颜色管理", "size-colour", "frmTMManager"},
     {"ImgBtnDWDA", "单位档案", "unit", "frmdw"},
     {"ImgBtnGGMM", "更改密码", "password", "frmChgMM"},
     {nullptr, nullptr, nullptr, nullptr}},
    {{"ImgBtnBMDA", "部门档案", "department", "frmbm"},
     {"ImgBtnFKTJ", "付款条件", "payment-terms", "frmfktj"},
     {"ImgBtnXSFS", "销售方式", "sales-method", "frmxsfs"},
     {"ImgBtnHPLB", "货品类别", "category", "frmcplb"},
     {"ImgBtnCMDA", "尺码档案", "size", "frmcm"},
     {"ImgBtnYSDA", "颜色档案", "colour", "frmys"},
     {"ImgBtnCKDA", "仓库档案", "warehouse", "frmck"},
     {"ImgBtnCXFP", "权限分配", "rights", "frmusersec"},
     {"ImgBtnXTBF", "备份恢复", "backup", "frmBackForm"}},
};

} // namespace

TfrmSysTop::TfrmSysTop(QWidget *parent) : TfrmBase(QStringLiteral("frmSysTop"), parent)
{
    initIcons();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setStyleSheet(QStringLiteral("QFrame#Panel1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                                        " stop:0 #f4f7fa, stop:1 #e8edf3); }"));
    outer->addWidget(panel);

    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *notebook = new QStackedWidget(panel);
    notebook->setObjectName(QStringLiteral("Notebook1"));
    panelLayout->addWidget(notebook);

    // The board never squeezes its buttons into each other: in a frame
    // smaller than the board it scrolls.
    auto *scroller = new QScrollArea(notebook);
    scroller->setObjectName(QStringLiteral("BoardScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    // The viewport and the page paint no background of their own, so Panel1's gradient shows
    // through the scroll area.
    scroller->viewport()->setAutoFillBackground(false);
    notebook->addWidget(scroller);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("xsgl"));
    page->setAutoFillBackground(false);
    scroller->setWidget(page);

    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(18, 18, 18, 18);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    // Process area and report centre share the top row and the strip spans both columns below;
    // column 0 and row 0 take any spare space, so the report card keeps its fixed width.
    grid->addWidget(buildProcessArea(), 0, 0);
    grid->addWidget(buildReportCentre(), 0, 1);
    grid->addWidget(buildBottomStrip(), 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(0, 1);

    // Single border, not sizeable: the design size, or what the board
    // needs with this desktop's fonts when that is more.
    setFixedSize(DesignSize.expandedTo(page->minimumSizeHint()));
}

ImageButton *TfrmSysTop::addButton(QWidget *parent, const char *const spec[4])
{
    auto *button = new ImageButton(parent);
    // spec[0] is the object name, spec[1] the UTF-8 caption, spec[2] a picture name under :/icons,
    // spec[3] the form number. Example: the 调拨单 entry gives :/icons/transfer.svg and opens frmdbd.
    const QString formNo = QString::fromLatin1(spec[3]);
    button->setObjectName(QString::fromLatin1(spec[0]));
    button->setCaption(QString::fromUtf8(spec[1]));
    button->setIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(spec[2])));
    button->setToolTip(button->caption());
    // Keyed by object name, which is also how showOpenable finds the button again.
    m_formNumbers.insert(button->objectName(), formNo);
    // The form number is captured by value, so the click does not depend on the button or the spec
    // table afterwards.
    connect(button, &QAbstractButton::clicked, this, [formNo] { OpenForm(formNo); });
    return button;
}

QWidget *TfrmSysTop::buildProcessArea()
{
    QFrame *card = newCard(QStringLiteral("ProcessArea"), this);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 16, 22, 18);
    layout->setSpacing(10);
    layout->addWidget(newTitle(QStringLiteral("日常业务"), TitleColor, card));

    auto *flow = new QGridLayout;
    flow->setHorizontalSpacing(10);
    flow->setVerticalSpacing(12);
    QList<QWidget *> allSteps;
    for (int row = 0; row < 3; ++row) {
        QLabel *rowName = newHint(QString::fromUtf8(ProcessRowNames[row]), card);
        rowName->setMinimumWidth(64);
        flow->addWidget(rowName, row, 0, Qt::AlignVCenter);
        QList<QWidget *> steps;
        QWidget *arrow = nullptr;
        // A null name in ProcessRows ends the row, so the third row stops after two steps.
        for (int step = 0; step < 3 && ProcessRows[row][step][0]; ++step) {
            if (step > 0) {
                // Step s goes to column 2s+1 and its arrow to column 2s: columns 1, 3 and 5 hold
                // buttons, 2 and 4 arrows, 0 the row name.
                arrow = new SvgPicture(QStringLiteral(":/icons/arrow-right.svg"), QSize(52, 22), card);
                arrow->setObjectName(QString::fromLatin1(ArrowNames[row][step - 1]));
                flow->addWidget(arrow, row, 2 * step, Qt::AlignCenter);
            }
            ImageButton *button = addButton(card, ProcessRows[row][step]);
            button->setTextLayout(ImageButton::TextLayout::Bottom);
            button->setIconSize(QSize(48, 48));
            button->setFixedSize(112, 92);
            flow->addWidget(button, row, 2 * step + 1, Qt::AlignCenter);
            // arrow is null at step 0; at steps 1 and 2 it is the arrow just made, joining the
            // previous step (steps.last()) to this one.
            if (arrow)
                m_arrows.append({arrow, steps.last(), button});
            steps.append(button);
        }
        // Each row name holds its own steps, and the card below holds all eight steps of the three
        // rows.
        m_groups.append({rowName, steps});
        allSteps += steps;
    }
    m_groups.append({card, allSteps});
    // The arrows take the spare width, the rows the spare height.
    flow->setColumnStretch(2, 1);
    flow->setColumnStretch(4, 1);
    for (int row = 0; row < 3; ++row)
        flow->setRowStretch(row, 1);
    layout->addLayout(flow, 1);
    return card;
}

QWidget *TfrmSysTop::buildReportCentre()
{
    QFrame *card = newCard(QStringLiteral("GroupBoxXSGL"), this);
    card->setFixedWidth(196);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 16, 14, 14);
    layout->setSpacing(1);
    layout->addWidget(newTitle(QStringLiteral("报表中心"), ReportColor, card));
    layout->addSpacing(8);

    QList<QWidget *> buttons;
    auto addColumnButton = [&](const char *const row[4], const QColor &colour) {
        ImageButton *button = addButton(card, row);
        buttons.append(button);
        button->setTextLayout(ImageButton::TextLayout::Centre);
        button->setIconSize(QSize(20, 20));
        button->setTextColors(colour);
        button->setFixedHeight(30);
        layout->addWidget(button, 0, Qt::AlignLeft);
    };
    for (const auto &row : ReportButtons)
        addColumnButton(row, ReportColor);

    layout->addSpacing(6);
    auto *divider = new QFrame(card);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #e3e8ee;"));
    layout->addWidget(divider);
    layout->addSpacing(6);
    // Counted before the office buttons are added, so buttons.mid(reports) below is exactly the
    // office buttons.
    const qsizetype reports = buttons.size();
    for (const auto &row : OfficeButtons)
        addColumnButton(row, QColor());
    layout->addStretch(1);
    // The card holds report and office buttons alike and hides only when all of them are hidden.
    m_groups.append({card, buttons});
    // The line under the reports stands only above a shown office button.
    m_groups.append({divider, buttons.mid(reports)});
    return card;
}

QWidget *TfrmSysTop::buildBottomStrip()
{
    QFrame *card = newCard(QStringLiteral("GroupBox2"), this);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 12, 18, 12);
    layout->setSpacing(4);
    layout->addWidget(newHint(QStringLiteral("基础资料与系统"), card));

    QList<QWidget *> buttons;
    for (const auto &stripRow : StripRows) {
        auto *row = new QHBoxLayout;
        row->setSpacing(2);
        for (const auto &entry : stripRow) {
            if (!entry[0])
                break;
            ImageButton *button = addButton(card, entry);
            buttons.append(button);
            button->setTextLayout(ImageButton::TextLayout::Centre);
            button->setIconSize(QSize(20, 20));
            button->setFixedHeight(32);
            row->addWidget(button);
        }
        // The trailing stretch keeps each row's buttons left-aligned at their natural width.
        row->addStretch(1);
        layout->addLayout(row);
    }
    m_groups.append({card, buttons});
    return card;
}

void TfrmSysTop::FormCreate()
{
    // Replaces the base's start-up: the board keeps its design size and
    // stores nothing. It shows the buttons the signed-in user may use.
    showOpenable(OpenRights::ofCurrentUser());
}

void TfrmSysTop::showOpenable(const OpenRights &rights)
{
    // Buttons go first because the arrow and group passes below read the buttons' state; isHidden
    // is used rather than isVisible, so the result holds even before the board is on screen.
    for (auto entry = m_formNumbers.cbegin(); entry != m_formNumbers.cend(); ++entry) {
        // A name with no matching child is skipped.
        if (auto *button = findChild<ImageButton *>(entry.key()))
            button->setVisible(rights.mayOpen(entry.value()));
    }
    for (const Arrow &arrow : std::as_const(m_arrows))
        arrow.arrow->setVisible(!arrow.from->isHidden() && !arrow.to->isHidden());
    // A holder's state depends only on its buttons, never on another holder, so the order of
    // m_groups does not change the result.
    for (const auto &[holder, buttons] : std::as_const(m_groups))
        holder->setVisible(std::any_of(buttons.begin(), buttons.end(), [](QWidget *b) { return !b->isHidden(); }));
}

void TfrmSysTop::FormClose()
{
    // Replaces the base's close: no grid layout, no bounds.
}

} // namespace vestra
