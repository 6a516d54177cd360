/*
 * Holds a colour-by-size quantity matrix and shows it, with totals, in an editable table driven
 * from the keyboard. QuantityGridModel keeps the quantities as normalized strings in a flat
 * vector, with row 0 holding the size names and column 0 the colour names. QuantityMatrixViewModel
 * wraps that model: it drops the name row and column, adds one more row and column for totals
 * computed on each read, and forwards resets, changes and edits. QuantityGridView with
 * QuantityCellDelegate lets Enter and the arrows commit a cell and move on, lets Delete clear
 * cells, and swallows keys that cannot start a number.
 */
#include "quantitygrid.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <algorithm>

namespace vestra {

namespace {

const QColor TotalBackground(0xE8, 0xEE, 0xF6);
const QColor TotalText(0x1F, 0x3A, 0x5F);
const QColor TotalRule(0x8A, 0xA0, 0xBD);
const QColor LockedBackground(0xF0, 0xF0, 0xF0);

QFont boldFont()
{
    QFont font;
    font.setBold(true);
    return font;
}

// Totals stay blank while they are 0, except the grand total.
QString totalText(db::Decimal total, bool always)
{
    return total.isZero() && !always ? QString() : total.toString();
}

} // namespace

// --- QuantityGridModel ------------------------------------------------------------

QuantityGridModel::QuantityGridModel(QObject *parent) : QAbstractTableModel(parent) {}

// Every cell is emptied, and the reset tells views and the wrapping matrix model that the shape
// changed. m_cells holds one slot per colour and size; e.g. 3 sizes and 2 colours give 6 slots.
void QuantityGridModel::setHeads(const QStringList &sizeNames, const QStringList &colourNames)
{
    beginResetModel();
    m_sizes = sizeNames;
    m_colours = colourNames;
    m_cells.assign(std::size_t(sizeNames.size() * colourNames.size()), QString());
    endResetModel();
}

bool QuantityGridModel::isQuantityCell(int row, int column) const
{
    // Row and column 0 hold the names, so quantities sit at 1..count; e.g. with 3 sizes, columns 1
    // to 3.
    return row >= 1 && row <= colourCount() && column >= 1 && column <= sizeCount();
}

bool QuantityGridModel::isEditableCell(int row, int column) const
{
    // A blank size or colour name marks a slot that takes no quantity.
    return isQuantityCell(row, column) && !m_sizes.at(column - 1).isEmpty() && !m_colours.at(row - 1).isEmpty();
}

QString QuantityGridModel::quantity(int row, int column) const
{
    return isQuantityCell(row, column) ? cell(row, column) : QString();
}

std::optional<QString> QuantityGridModel::normalizedQuantity(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Blank text is a valid, cleared cell; std::nullopt means the text is refused.
    if (trimmed.isEmpty())
        return QString();
    // A sign (a negative line returns goods to the supplier), at most
    // MaxDigits digits and at most two decimals.
    static const QRegularExpression quantity(
        QStringLiteral("^[-+]?([0-9]{1,%1}(\\.[0-9]{0,2})?|\\.[0-9]{1,2})$").arg(MaxDigits));
    if (!quantity.match(trimmed).hasMatch())
        return std::nullopt;
    const std::optional<db::Decimal> value = db::Decimal::parse(trimmed);
    if (!value)
        return std::nullopt;
    // "007" is 7, "00" and "-0" are 0 (the documents take "0" as no
    // quantity), "1.50" is 1.5.
    return value->toString();
}

bool QuantityGridModel::setQuantity(int row, int column, const QString &text)
{
    // A locked cell or refused text returns false and leaves the cell as it was.
    if (!isEditableCell(row, column))
        return false;
    const std::optional<QString> value = normalizedQuantity(text);
    if (!value)
        return false;
    // An unchanged value emits nothing, so views do not repaint for it.
    if (cell(row, column) != *value) {
        cell(row, column) = *value;
        const QModelIndex changed = index(row, column);
        Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
    }
    return true;
}

// Writes the text into every slot without normalizing it, blank-named slots included, and reports
// one change over the whole quantity block.
void QuantityGridModel::fillQuantities(const QString &text)
{
    if (m_cells.empty())
        return;
    for (QString &value : m_cells)
        value = text;
    Q_EMIT dataChanged(index(1, 1), index(colourCount(), sizeCount()), {Qt::DisplayRole, Qt::EditRole});
}

// Adds the row's cells, columns 1..sizeCount; quantity() gives an empty string for a row outside
// the block.
db::Decimal QuantityGridModel::rowTotal(int row) const
{
    db::Decimal total;
    for (int column = 1; column <= sizeCount(); ++column)
        total += valueOf(quantity(row, column));
    return total;
}

db::Decimal QuantityGridModel::columnTotal(int column) const
{
    db::Decimal total;
    for (int row = 1; row <= colourCount(); ++row)
        total += valueOf(quantity(row, column));
    return total;
}

// Adds the flat vector directly rather than the row totals, with the same result.
db::Decimal QuantityGridModel::grandTotal() const
{
    db::Decimal total;
    for (const QString &value : m_cells)
        total += valueOf(value);
    return total;
}

bool QuantityGridModel::isCell(const QModelIndex &index) const
{
    // checkIndex also rejects indexes of other models and rows or columns out of range.
    return index.isValid() && checkIndex(index);
}

int QuantityGridModel::rowCount(const QModelIndex &parent) const
{
    // One row more than the colours: row 0 holds the size names.
    return parent.isValid() ? 0 : colourCount() + 1;
}

int QuantityGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : sizeCount() + 1;
}

QVariant QuantityGridModel::data(const QModelIndex &index, int role) const
{
    if (!isCell(index) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int row = index.row();
    const int column = index.column();
    // Row 0 holds the size names and column 0 the colour names; their shared corner is blank.
    if (row == 0)
        return column == 0 ? QString() : m_sizes.at(column - 1);
    if (column == 0)
        return m_colours.at(row - 1);
    return cell(row, column);
}

bool QuantityGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only EditRole writes, and the text passes through setQuantity's checks.
    if (role != Qt::EditRole || !isCell(index))
        return false;
    return setQuantity(index.row(), index.column(), value.toString());
}

Qt::ItemFlags QuantityGridModel::flags(const QModelIndex &index) const
{
    if (!isCell(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isEditableCell(index.row(), index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

// --- QuantityMatrixViewModel --------------------------------------------------------

QuantityMatrixViewModel::QuantityMatrixViewModel(QuantityGridModel *grid, QObject *parent)
    : QAbstractTableModel(parent), m_grid(grid)
{
    // Resets are passed on in pairs, so views never read the matrix while the grid is half
    // changed.
    connect(grid, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(grid, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(grid, &QAbstractItemModel::dataChanged, this, &QuantityMatrixViewModel::gridChanged);
}

// Matrix (r, c) is grid (r + 1, c + 1), skipping the grid's name row and column. Total cells give
// an invalid index, so setData fails on them and flags falls back.
QModelIndex QuantityMatrixViewModel::gridIndex(const QModelIndex &index) const
{
    if (!index.isValid() || isTotalRow(index.row()) || isTotalColumn(index.column()))
        return {};
    return m_grid->index(index.row() + 1, index.column() + 1);
}

void QuantityMatrixViewModel::gridChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // The changed cells and, with them, their row and column totals and
    // the grand total: the rectangle down to the bottom-right corner.
    const int top = std::max(topLeft.row() - 1, 0);
    const int left = std::max(topLeft.column() - 1, 0);
    Q_UNUSED(bottomRight);
    Q_EMIT dataChanged(index(top, left), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole, Qt::EditRole});
}

int QuantityMatrixViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid->colourCount() + 1;
}

int QuantityMatrixViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid->sizeCount() + 1;
}

QVariant QuantityMatrixViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index))
        return {};
    const bool totalRow = isTotalRow(index.row());
    const bool totalColumn = isTotalColumn(index.column());
    const bool total = totalRow || totalColumn;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The corner is the grand total and is shown even at 0; the other totals stay blank while
        // they are 0.
        if (totalRow && totalColumn)
            return totalText(m_grid->grandTotal(), true);
        // Matrix column c is grid column c + 1, in the total row as for quantities.
        if (totalRow)
            return totalText(m_grid->columnTotal(index.column() + 1), false);
        if (totalColumn)
            return totalText(m_grid->rowTotal(index.row() + 1), false);
        return m_grid->quantity(index.row() + 1, index.column() + 1);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::FontRole:
        return total ? QVariant(boldFont()) : QVariant();
    case Qt::BackgroundRole:
        if (total)
            return QBrush(TotalBackground);
        // Blank-named slots are shaded so a clerk sees where nothing can be typed.
        return m_grid->isEditableCell(index.row() + 1, index.column() + 1) ? QVariant() : QVariant(QBrush(LockedBackground));
    case Qt::ForegroundRole:
        return total ? QVariant(QBrush(TotalText)) : QVariant();
    default:
        return {};
    }
}

bool QuantityMatrixViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QModelIndex target = gridIndex(index);
    // Edits to total cells are refused; the others reach the grid's setData with its checks.
    return target.isValid() && m_grid->setData(target, value, role);
}

QVariant QuantityMatrixViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const bool horizontal = orientation == Qt::Horizontal;
    const bool total = horizontal ? isTotalColumn(section) : isTotalRow(section);
    switch (role) {
    case Qt::DisplayRole:
        if (total)
            return QStringLiteral("合计");
        // Names come from the grid's name row and column; e.g. horizontal section 0 is grid (0,
        // 1), the first size.
        return horizontal ? m_grid->data(m_grid->index(0, section + 1)) : m_grid->data(m_grid->index(section + 1, 0));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment((horizontal ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter));
    case Qt::FontRole:
        return boldFont();
    case Qt::ForegroundRole:
        return total ? QVariant(QBrush(TotalText)) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags QuantityMatrixViewModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index))
        return Qt::NoItemFlags;
    const QModelIndex target = gridIndex(index);
    // Total cells are enabled but neither selectable nor editable.
    return target.isValid() ? m_grid->flags(target) : Qt::ItemIsEnabled;
}

// --- QuantityGridView ---------------------------------------------------------------

// The cell editor: signed numbers with two decimals, right-aligned like the
// numbers it edits.
// Enter and the arrows store the cell and move on, so a clerk never has to
// leave the keys of the number block.
class QuantityCellDelegate : public QStyledItemDelegate {
public:
    explicit QuantityCellDelegate(QuantityGridView *view) : QStyledItemDelegate(view), m_view(view) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("QuantityEditor"));
        editor->setFrame(false);
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        editor->setMaxLength(QuantityGridModel::MaxDigits + 4); // sign, point, two decimals
        // Allows partial text such as "-", "." or "3." while typing; normalizedQuantity decides
        // when the cell is stored.
        static const QRegularExpression typed(
            QStringLiteral("[-+]?[0-9]{0,%1}(\\.[0-9]{0,2})?").arg(QuantityGridModel::MaxDigits));
        editor->setValidator(new QRegularExpressionValidator(typed, editor));
        // The view keeps the last editor made so that commitOpenEditor can store its text.
        m_view->m_editor = editor;
        return editor;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // Under any other model the cell is painted plainly, with no rule.
        const auto *matrix = qobject_cast<const QuantityMatrixViewModel *>(index.model());
        if (!matrix)
            return;
        // A firmer line sets the totals apart from the quantities.
        painter->save();
        painter->setPen(TotalRule);
        // A line along the top of each total-row cell and the left of each total-column cell.
        if (matrix->isTotalRow(index.row()))
            painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        if (matrix->isTotalColumn(index.column()))
            painter->drawLine(option.rect.topLeft(), option.rect.bottomLeft());
        painter->restore();
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *line = static_cast<QLineEdit *>(editor);
        line->setText(index.data(Qt::EditRole).toString());
        line->selectAll(); // what is typed replaces the quantity
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QLineEdit *>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const bool arrow = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Left
                               || key->key() == Qt::Key_Right;
            // Control or Alt with these keys goes to the base filter. commitData comes before
            // closeEditor so the value is stored; NoHint keeps the view from moving by itself, and
            // the move is made here.
            if ((enter || arrow) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, NoHint);
                if (enter)
                    m_view->moveToNextCell();
                else
                    m_view->moveByArrow(key->key());
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    QuantityGridView *m_view;
};

QuantityGridView::QuantityGridView(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new QuantityCellDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed starts editing on typing; keyPressEvent first decides which characters may
    // start it.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Tab leaves the grid instead of moving among its cells.
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(true);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setHighlightSections(true);
}

QuantityMatrixViewModel *QuantityGridView::matrix() const
{
    return qobject_cast<QuantityMatrixViewModel *>(model());
}

int QuantityGridView::quantityRows() const
{
    return matrix() ? matrix()->grid()->colourCount() : 0;
}

int QuantityGridView::quantityColumns() const
{
    return matrix() ? matrix()->grid()->sizeCount() : 0;
}

void QuantityGridView::goTo(int row, int column)
{
    const QModelIndex target = model()->index(row, column);
    // ClearAndSelect makes the target the only selected cell.
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
}

void QuantityGridView::moveToNextCell()
{
    const int rows = quantityRows();
    const int columns = quantityColumns();
    if (rows == 0 || columns == 0)
        return;
    const QModelIndex current = currentIndex();
    // The current index is clamped into the quantity block, so from a total cell the walk goes on
    // from the last quantity row or column. With no current cell, column starts at -1 and the
    // first cell checked is (0, 0).
    int row = current.isValid() ? std::min(current.row(), rows - 1) : 0;
    int column = current.isValid() ? std::min(current.column(), columns - 1) : -1;
    // The next cell that takes a quantity, row by row.
    QuantityGridModel *grid = matrix()->grid();
    // Row by row, skipping blank-named slots; e.g. with 2 colours and 3 sizes, from (0, 2) it goes
    // to (1, 0). Passing the last row emits endReached and leaves the cursor in place.
    do {
        if (++column == columns) {
            column = 0;
            if (++row == rows) {
                Q_EMIT endReached();
                return;
            }
        }
    } while (!grid->isEditableCell(row + 1, column + 1));
    goTo(row, column);
}

void QuantityGridView::moveByArrow(int key)
{
    const int rows = quantityRows();
    const int columns = quantityColumns();
    if (rows == 0 || columns == 0)
        return;
    const QModelIndex current = currentIndex();
    // From a total cell, Left or Up steps back onto the nearest quantity, and the clamp below
    // turns any other arrow into the nearest quantity cell.
    int row = current.isValid() ? current.row() : 0;
    int column = current.isValid() ? current.column() : 0;
    switch (key) {
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_Left: --column; break;
    case Qt::Key_Right: ++column; break;
    default: return;
    }
    // The totals are shown, not typed into: the cursor stays among the quantities.
    goTo(std::clamp(row, 0, rows - 1), std::clamp(column, 0, columns - 1));
}

void QuantityGridView::commitOpenEditor()
{
    // Stores the open editor's text without closing it, and only while editing.
    if (state() == EditingState && m_editor)
        Q_EMIT itemDelegate()->commitData(m_editor);
}

void QuantityGridView::clearSelectedCells()
{
    QModelIndexList cells = selectionModel()->selectedIndexes();
    // With nothing selected, the current cell is cleared instead.
    if (cells.isEmpty() && currentIndex().isValid())
        cells << currentIndex();
    for (const QModelIndex &cell : cells) {
        // Total and blank-named cells have no editable flag and are skipped; an empty string
        // clears a cell through setQuantity.
        if (cell.flags() & Qt::ItemIsEditable)
            model()->setData(cell, QString());
    }
}

void QuantityGridView::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is ignored so Enter and the arrows on the number block act like the main
    // keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers == Qt::NoModifier) {
            moveToNextCell();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (modifiers == Qt::NoModifier) {
            moveByArrow(event->key());
            event->accept();
            return;
        }
        // Shift extends the selection as usual.
        break; // Shift extends the selection as usual
    case Qt::Key_Delete:
    // Delete and Backspace clear cells whatever the modifiers are.
    case Qt::Key_Backspace:
        clearSelectedCells();
        event->accept();
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        // A digit, a sign or the point starts typing a quantity; other
        // characters are refused.
        const QChar first = text.at(0);
        const bool starts = (first >= QLatin1Char('0') && first <= QLatin1Char('9')) || first == QLatin1Char('-')
                            || first == QLatin1Char('+') || first == QLatin1Char('.');
        // Text of more than one character is refused too.
        if (text.size() != 1 || !starts) {
            event->accept();
            return;
        }
    }
    // Everything let through here, a starting character included, reaches the table view, which
    // opens the editor for it.
    QTableView::keyPressEvent(event);
}

} // namespace vestra
