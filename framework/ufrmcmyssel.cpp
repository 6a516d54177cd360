/*
 * Builds the size-and-colour quantity picker and reads its quantities back. The constructor makes
 * the grid model (Grid) and a view model over it (Matrix), and buildContent lays out the table,
 * the hint and the buttons. Setup fills both heads from the database, measures every column and
 * sizes the table and the window. From then on the event filter spreads the viewport's spare width
 * over the columns on each resize. FormClose hands Grid over through QuantityMatrix, and
 * QuantityMatrixEntries turns its non-zero cells into lines.
 */
#include "ufrmcmyssel.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "framework/udmlookup.h"
#include "platform/db/dataset.h"
#include "platform/forms/messages.h"
#include "quantitygrid.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vestra {

namespace {

// Floor widths in pixels for a quantity column and a totals column. Setup widens a column past its
// floor when its head text needs more room.
constexpr int QuantityColumnWidth = 52;
constexpr int TotalColumnWidth = 68;
constexpr int RowHeight = 26;

// The names of a group's members, in the order the database returns them;
// a code the lookup does not know gives an empty name.
QStringList memberNames(const QString &kind, const QString &group, db::DataSet *lookup)
{
    QStringList names;
    // flag selects the kind of member: Setup passes "1" for the size group and "2" for the colour
    // group.
    const auto members = OpenSql(QStringLiteral("select * from cmyszcb where flag=:kind and zdh=:zdh"),
                                 {{QStringLiteral("kind"), kind}, {QStringLiteral("zdh"), group}});
    for (members->first(); !members->eof(); members->next()) {
        const QString code = members->fieldByName(QStringLiteral("cmysdh"))->asString();
        // Without a lookup dataset each name is empty, but the list still has one entry per
        // member, so the head count matches the group.
        names << (lookup ? TDMLookup::NameOfCode(lookup, code) : QString());
    }
    return names;
}

} // namespace

TfrmCMYSSel::TfrmCMYSSel(QWidget *parent) : TfrmPicker(QStringLiteral("frmCMYSSel"), parent, false)
{
    setWindowTitle(QStringLiteral("尺码颜色选择"));
    // Grid holds the cells and Matrix presents them to the table, so Grid must exist before Matrix
    // is built over it.
    Grid = new QuantityGridModel(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Matrix = new QuantityMatrixViewModel(Grid, this);
    buildContent();
    resize(360, 220);
}

// The filter comes off the viewport first, so no viewport event reaches spreadColumns while the
// table is being torn down.
TfrmCMYSSel::~TfrmCMYSSel()
{
    // The table goes before the models it shows.
    m_viewport->removeEventFilter(this);
    delete StringGrid1;
}

void TfrmCMYSSel::buildContent()
{
    StringGrid1 = new QuantityGridView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setModel(Matrix);
    // Fixed modes stop the user from dragging sizes; only Setup and spreadColumns set column
    // widths.
    StringGrid1->horizontalHeader()->setDefaultSectionSize(QuantityColumnWidth);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setDefaultSectionSize(RowHeight);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    lblHint = new QLabel(QStringLiteral("输入数字即为数量；回车移到下一格，方向键移动，Delete 清除所选格子"), this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setStyleSheet(QStringLiteral("color: #666;"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblHint, 1);
    buttons->addWidget(ButtonBox);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(buttons);

    // The viewport is kept so that eventFilter can recognise its resize events and the destructor
    // can remove the filter.
    m_viewport = StringGrid1->viewport();
    m_viewport->installEventFilter(this);

    // After the last cell, Enter goes on to 确定 (a second Enter confirms).
    connect(StringGrid1, &QuantityGridView::endReached, this, [this] { BtnOK->setFocus(); });
}

void TfrmCMYSSel::Setup(const QString &sizeGroup, const QString &colourGroup, const QString &product)
{
    setWindowTitle(product.trimmed().isEmpty() ? QStringLiteral("尺码颜色选择")
                                               : QStringLiteral("尺码颜色选择 — ") + product.trimmed());
    TDMLookup *lookup = DMLookup;
    // The size group gives the column heads and the colour group the row heads, each named through
    // its own lookup dataset.
    Grid->setHeads(memberNames(QStringLiteral("1"), sizeGroup, lookup ? lookup->ADOCM : nullptr),
                   memberNames(QStringLiteral("2"), colourGroup, lookup ? lookup->ADOYS : nullptr));
    QHeaderView *columns = StringGrid1->horizontalHeader();
    for (int column = 0; column < Matrix->columnCount(); ++column) {
        const QString head = Matrix->headerData(column, Qt::Horizontal).toString();
        // Each column gets the wider of its floor and its head text plus 18 pixels. A 40-pixel
        // head gives 58, which widens a quantity column (52) but leaves a totals column at 68.
        const int fitted = columns->fontMetrics().horizontalAdvance(head) + 18;
        const int base = Matrix->isTotalColumn(column) ? TotalColumnWidth : QuantityColumnWidth;
        columns->resizeSection(column, std::max(base, fitted));
    }
    // These measured widths are the floor that spreadColumns adds spare room to; they are read
    // back from the header after resizing.
    m_fittedWidths.clear();
    for (int column = 0; column < Matrix->columnCount(); ++column)
        m_fittedWidths << columns->sectionSize(column);
    fitToContent();
    spreadColumns();
    // With no sizes or no colours there is no cell to start in. When cell (0,0) is not editable
    // (an empty head), the cursor moves on to the next cell.
    if (Grid->sizeCount() > 0 && Grid->colourCount() > 0) {
        StringGrid1->setCurrentIndex(Matrix->index(0, 0));
        if (!(Matrix->flags(Matrix->index(0, 0)) & Qt::ItemIsEditable))
            StringGrid1->moveToNextCell();
    }
    StringGrid1->setFocus();
}

void TfrmCMYSSel::fitToContent()
{
    // The table gets room for every cell and both totals, as far as the
    // screen allows; the window follows it.
    QHeaderView *columns = StringGrid1->horizontalHeader();
    QHeaderView *rows = StringGrid1->verticalHeader();
    QFont bold = rows->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // Row titles are measured in bold with 24 pixels of padding and are never narrower than 72
    // pixels.
    int titleWidth = 72;
    for (int row = 0; row < Matrix->rowCount(); ++row)
        titleWidth = std::max(titleWidth, metrics.horizontalAdvance(Matrix->headerData(row, Qt::Vertical).toString()) + 24);
    rows->setFixedWidth(titleWidth);
    const int frame = StringGrid1->frameWidth() * 2;
    const QSize content(titleWidth + columns->length() + frame, columns->sizeHint().height() + rows->length() + frame);
    const QScreen *screen = this->screen();
    // At most 95% of the available screen, or 1000×640 when the window has no screen yet.
    const QSize limit = screen ? screen->availableSize() * 0.95 : QSize(1000, 640);
    StringGrid1->setMinimumSize(content.boundedTo(limit));
    // Once the table's minimum is set, the window grows to whatever its layout then asks for.
    resize(sizeHint().expandedTo(minimumSize()));
}

bool TfrmCMYSSel::eventFilter(QObject *watched, QEvent *event)
{
    if (StringGrid1 && watched == m_viewport && event->type() == QEvent::Resize)
        spreadColumns();
    return TfrmPicker::eventFilter(watched, event);
}

void TfrmCMYSSel::spreadColumns()
{
    // Nothing is spread before Setup has measured the columns, or when the column count no longer
    // matches the measured widths.
    if (m_fittedWidths.isEmpty() || m_fittedWidths.size() != Matrix->columnCount())
        return;
    int content = 0;
    for (int width : m_fittedWidths)
        content += width;
    // Spare width is shared evenly, and the leftover pixels go one each to the first columns. With
    // 3 columns and 10 spare pixels, the columns grow by 4, 3 and 3. A viewport narrower than the
    // content gives 0, which restores the measured widths.
    const int spare = std::max(0, StringGrid1->viewport()->width() - content);
    const int count = int(m_fittedWidths.size());
    QHeaderView *columns = StringGrid1->horizontalHeader();
    for (int column = 0; column < count; ++column)
        columns->resizeSection(column, m_fittedWidths.at(column) + spare / count + (column < spare % count ? 1 : 0));
}

void TfrmCMYSSel::FormClose()
{
    // The base stores the grid layout and the window bounds before the quantities are settled.
    TfrmPicker::FormClose();
    // A quantity still being typed counts as typed.
    StringGrid1->commitOpenEditor();
    // Anything but 确定 hands back a matrix without quantities.
    if (!isConfirmed())
        Grid->fillQuantities(QStringLiteral("0"));
    // This is set only after the quantities are final, so readers see either the confirmed values
    // or zeros.
    QuantityMatrix = Grid;
}

QList<MatrixQuantity> QuantityMatrixEntries(const QAbstractItemModel &grid)
{
    QList<MatrixQuantity> entries;
    TDMLookup *lookup = DMLookup;
    // Row 0 and column 0 hold the heads, so the quantity cells start at index 1.
    for (int row = 1; row < grid.rowCount(); ++row) {
        for (int column = 1; column < grid.columnCount(); ++column) {
            const QString text = grid.index(row, column).data().toString();
            if (text.isEmpty() || text == QLatin1String("0"))
                continue;
            MatrixQuantity entry;
            entry.sizeName = grid.index(0, column).data().toString();
            entry.colourName = grid.index(row, 0).data().toString();
            if (lookup) {
                // Names are turned back into codes through the lookup datasets; without the lookup
                // module both codes stay empty.
                entry.sizeCode = TDMLookup::CodeOfName(lookup->ADOCM, entry.sizeName);
                entry.colourCode = TDMLookup::CodeOfName(lookup->ADOYS, entry.colourName);
            }
            // Text that does not parse gives a default Decimal, and the line is still added.
            entry.quantity = db::Decimal::parse(text).value_or(db::Decimal());
            entries << entry;
        }
    }
    return entries;
}

} // namespace vestra
