/*
 * Shows a dataset as a table through a DataSetModel and keeps the model, the header and the
 * dataset's cursor in step. Each DBGridColumn is a QObject child of the grid that stores its
 * caption, width, visibility, format and lookup; any change is pushed to the model by
 * syncModelColumns, which resets it, and onModelReset then gives the header back the widths,
 * hidden sections and order the columns remember. Changing the current row in the view moves the
 * dataset there, and a dataset that moves by itself moves the view. The m_followingDataSet flag
 * stops the two from chasing each other. Footer totals are summed over the loaded rows, or asked
 * of the database (in the foreground or in a background run) while rows remain unread, and are
 * cached until invalidateFooter marks them dirty.
 */
#include "dbgrid.h"
#include "numberformat.h"
#include "datasetmodel.h"
#include "dbgriddelegate.h"
#include "dbgridfooter.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <stdexcept>

namespace vestra::widgets {

using db::Decimal;
using db::FieldType;

// ---------------------------------------------------------------------------
// DBGridColumn

DBGridColumn::DBGridColumn(DBGrid *grid, const QString &fieldName, const QString &name)
    : QObject(grid), m_fieldName(fieldName)
{
    // The object name is what columnByName and columnName match against.
    setObjectName(name);
}

DBGrid *DBGridColumn::grid() const
{
    // The constructor always makes the grid the column's QObject parent, which is what this cast
    // relies on.
    return static_cast<DBGrid *>(parent());
}

int DBGridColumn::index() const
{
    // The position in m_columns is also the model column and the header's logical section; -1 if
    // the column is not in the list.
    return int(grid()->m_columns.indexOf(const_cast<DBGridColumn *>(this)));
}

db::Field *DBGridColumn::field() const
{
    // Looked up by name on each call: null with no dataset or when the dataset has no field of
    // that name.
    const db::DataSet *dataSet = grid()->dataSet();
    return dataSet ? dataSet->findField(m_fieldName) : nullptr;
}

QString DBGridColumn::caption() const
{
    // An explicit caption wins, then the field's display label, then the bare field name when no
    // field is found.
    if (!m_caption.isEmpty())
        return m_caption;
    const db::Field *f = field();
    return f ? f->displayLabel() : m_fieldName;
}

void DBGridColumn::setCaption(const QString &caption)
{
    m_caption = caption;
    grid()->syncModelColumns();
}

bool DBGridColumn::isGuarded() const
{
    // One guard is shared by every grid in the process; while it is empty no column is guarded.
    const ColumnGuard &guard = DBGrid::columnGuard();
    if (!guard)
        return false;
    // The answer holds while the column shows the same thing from the same rows.
    const db::DataSet *dataSet = grid()->dataSet();
    const db::Field *f = field();
    // The U+001F separator keeps the parts from running together, so that, for example, field "AB"
    // with caption "C" differs from field "A" with caption "BC". The guard is asked again only
    // when one of the parts changes, such as the dataset being given new SQL.
    const QString key = m_fieldName + QChar(0x1f) + caption() + QChar(0x1f)
                        + (dataSet ? dataSet->sql() : QString()) + QChar(0x1f)
                        + (f ? QString::number(int(f->type())) : QString());
    if (key != m_guardKey) {
        m_guardKey = key;
        m_guarded = guard(*this);
    }
    return m_guarded;
}

bool DBGridColumn::isVisible() const
{
    // A guarded column stays hidden even after setVisible(true).
    if (isGuarded())
        return false;
    // An explicit setting overrides the field's own visibility; a column whose field is missing is
    // shown.
    if (m_visibilitySet)
        return m_visible;
    const db::Field *f = field();
    return !f || f->isVisible();
}

void DBGridColumn::setVisible(bool visible)
{
    m_visibilitySet = true;
    m_visible = visible;
    // Goes through isVisible so that a guarded column is never un-hidden; the footer is repainted
    // because its cells line up with the header's sections.
    grid()->setColumnHidden(index(), !isVisible());
    grid()->m_footer->update();
}

int DBGridColumn::width() const
{
    return m_width;
}

void DBGridColumn::setWidth(int width)
{
    // Negative widths become 0. A hidden section is left alone here; applyColumnLayout sizes every
    // section, hidden ones included, at the next model reset.
    m_width = std::max(width, 0);
    if (!grid()->isColumnHidden(index()))
        grid()->horizontalHeader()->resizeSection(index(), m_width);
}

QString DBGridColumn::displayFormat() const
{
    return m_displayFormat;
}

void DBGridColumn::setDisplayFormat(const QString &format)
{
    m_displayFormat = format;
    // Like the other setters that feed the model, this rebuilds every column spec and resets the
    // model, which then re-applies the whole layout.
    grid()->syncModelColumns();
}

bool DBGridColumn::isReadOnly() const
{
    return m_readOnly;
}

void DBGridColumn::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    grid()->syncModelColumns();
}

void DBGridColumn::setLookup(db::DataSet *list, const QString &keyField, const QString &listField)
{
    m_listDataSet = list;
    m_listKeyField = keyField;
    m_listField = listField;
    grid()->syncModelColumns();
}

void DBGridColumn::setFooter(Footer footer, const QString &format)
{
    m_footer = footer;
    m_footerFormat = format;
    // The footer is only marked dirty; the model is not reset.
    grid()->invalidateFooter();
}

void DBGridColumn::setFooterRatio(const QString &numeratorField, const QString &denominatorField, const QString &format)
{
    m_footerNumerator = numeratorField;
    m_footerDenominator = denominatorField;
    // A ratio footer shows the sum of the numerator field divided by the sum of the denominator
    // field.
    setFooter(Footer::Ratio, format);
}

// ---------------------------------------------------------------------------
// DBGrid

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent), m_model(new DataSetModel(this)), m_footer(new DBGridFooter(this))
{
    setModel(m_model);
    setItemDelegate(new DBGridDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    // Cells cannot be edited until setReadOnly(false) installs triggers.
    setEditTriggers(NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(ScrollPerPixel);

    // Readable rows for Chinese text, all of one height so that a long grid
    // never measures its rows.
    const int rowHeight = fontMetrics().height() + 10;
    // A fixed mode lets the header skip measuring each row's contents.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->hide();

    QHeaderView *titles = horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setMinimumHeight(rowHeight + 2);
    titles->setDefaultAlignment(Qt::AlignCenter);
    titles->setStretchLastSection(false);
    titles->setSortIndicatorShown(false);

    QPalette colours = palette();
    // The light tint used for every other row.
    colours.setColor(QPalette::AlternateBase, QColor(0xF3, 0xF7, 0xFC));
    setPalette(colours);

    connect(titles, &QHeaderView::sectionClicked, this, &DBGrid::onTitleClicked);
    connect(titles, &QHeaderView::sectionResized, this, &DBGrid::onSectionResized);
    connect(titles, &QHeaderView::sectionMoved, this, &DBGrid::onSectionMoved);
    // resetting rebuilds generated columns; modelReset restores the layout, the sort marker, the
    // footer and the current row.
    connect(m_model, &DataSetModel::resetting, this, &DBGrid::onModelResetting);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::onModelReset);
    connect(m_model, &DataSetModel::cursorMoved, this, &DBGrid::onDataSetCursor);
    connect(m_model, &DataSetModel::contentChanged, this, &DBGrid::invalidateFooter);

    // The footer stays hidden until setFooterVisible(true).
    m_footer->hide();
}

DBGrid::~DBGrid() = default;

namespace {
ColumnGuard &installedGuard()
{
    // Default-constructed and therefore empty until setColumnGuard is called.
    static ColumnGuard guard;
    return guard;
}
} // namespace

void DBGrid::setColumnGuard(ColumnGuard guard)
{
    installedGuard() = std::move(guard);
}

const ColumnGuard &DBGrid::columnGuard()
{
    return installedGuard();
}

void DBGrid::setDataSource(db::DataSource *source)
{
    // Rebinding to the same source would reset the model for nothing.
    if (source == m_source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        // Clearing the model's dataset leaves no rows behind that point at a destroyed dataset.
        connect(m_source, &db::DataSource::destroyed, this, [this] { m_model->setDataSet(nullptr); });
        // A data source switched to another dataset takes the grid along.
        connect(m_source, &db::DataSource::dataChanged, this, [this] {
            if (m_source && m_source->dataSet() != m_model->dataSet())
                m_model->setDataSet(m_source->dataSet());
        });
    }
    // Both branches bind the new dataset; generated columns are also rebuilt from its fields.
    if (m_generatedColumns) {
        m_model->setDataSet(m_source ? m_source->dataSet() : nullptr);
        generateColumns();
    } else {
        m_model->setDataSet(m_source ? m_source->dataSet() : nullptr);
    }
}

db::DataSet *DBGrid::dataSet() const
{
    return m_model->dataSet();
}

// --- Columns

DBGridColumn *DBGrid::addColumn(const QString &fieldName, const QString &name)
{
    // The first explicit column deletes every generated column, with its width and order.
    if (m_generatedColumns) {
        // The window's own columns replace the generated ones.
        m_generatedColumns = false;
        qDeleteAll(m_columns);
        m_columns.clear();
        m_visualOrder.clear();
    }
    // Without a name the column is called after the grid and the field, e.g. grid "gridOrders" and
    // field "Qty" give "gridOrdersQty".
    auto *column = new DBGridColumn(this, fieldName, name.isEmpty() ? objectName() + fieldName : name);
    // A new column goes to the right-hand end of the visual order.
    m_visualOrder.push_back(int(m_columns.size()));
    m_columns.append(column);
    syncModelColumns();
    return column;
}

void DBGrid::createColumnsFromFields()
{
    // The flag stays set, so later dataset changes and model resets regenerate the columns.
    m_generatedColumns = true;
    generateColumns();
}

// One column per field, named after the grid and the field.
void DBGrid::generateColumns()
{
    QStringList names;
    if (const db::DataSet *ds = dataSet())
        for (const db::Field *field : ds->fields())
            names << field->name();
    QStringList current;
    for (const DBGridColumn *column : std::as_const(m_columns))
        current << column->fieldName();
    // The same field names in the same order keep the existing columns, and with them the user's
    // widths and order.
    if (names == current && !m_columns.isEmpty())
        return;
    qDeleteAll(m_columns);
    m_columns.clear();
    m_visualOrder.clear();
    for (const QString &name : std::as_const(names)) {
        m_visualOrder.push_back(int(m_columns.size()));
        m_columns.append(new DBGridColumn(this, name, objectName() + name));
    }
    syncModelColumns();
}

void DBGrid::clearColumns()
{
    // Leaving generated mode means later dataset changes no longer rebuild the columns.
    m_generatedColumns = false;
    qDeleteAll(m_columns);
    m_columns.clear();
    m_visualOrder.clear();
    syncModelColumns();
}

DBGridColumn *DBGrid::column(int index) const
{
    // Out of range gives null, so currentColumn is null when there is no current index (column
    // -1).
    return index >= 0 && index < m_columns.size() ? m_columns.at(index) : nullptr;
}

DBGridColumn *DBGrid::columnByName(const QString &name) const
{
    // Names are matched regardless of case; the first match is returned.
    for (DBGridColumn *column : m_columns)
        if (column->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return column;
    return nullptr;
}

DBGridColumn *DBGrid::columnByField(const QString &fieldName) const
{
    for (DBGridColumn *column : m_columns)
        if (column->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return column;
    return nullptr;
}

DBGridColumn *DBGrid::currentColumn() const
{
    return column(currentIndex().column());
}

// The model's columns follow the grid's; the model resets (cheaply: nothing
// is copied) and the layout is applied again.
void DBGrid::syncModelColumns()
{
    // Only what the model needs is copied; width, visibility and order stay with the grid and are
    // applied after the reset.
    QList<DataSetColumn> specs;
    for (const DBGridColumn *column : std::as_const(m_columns)) {
        DataSetColumn spec;
        spec.fieldName = column->m_fieldName;
        spec.caption = column->m_caption;
        spec.displayFormat = column->m_displayFormat;
        spec.readOnly = column->m_readOnly;
        spec.listDataSet = column->m_listDataSet;
        spec.listKeyField = column->m_listKeyField;
        spec.listField = column->m_listField;
        specs.append(spec);
    }
    m_model->setColumns(specs);
}

void DBGrid::onModelResetting()
{
    if (m_generatedColumns)
        generateColumns();
}

void DBGrid::onModelReset()
{
    // The layout comes first because the sort marker and the current row both rely on the sections
    // being in place.
    applyColumnLayout();
    showSortMarker();
    invalidateFooter();
    if (const db::DataSet *ds = dataSet())
        onDataSetCursor(m_model->modelRow(ds->currentRow()));
}

// A reset of the model forgets the header's sizes, hidden sections and
// order: the columns keep them and give them back.
void DBGrid::applyColumnLayout()
{
    // While this is set, onSectionResized and onSectionMoved ignore the header's own signals, so
    // the restore does not write over the stored widths and order.
    m_applyingLayout = true;
    QHeaderView *titles = horizontalHeader();
    for (int i = 0; i < m_columns.size(); ++i) {
        DBGridColumn *column = m_columns.at(i);
        titles->resizeSection(i, column->m_width);
        setColumnHidden(i, !column->isVisible());
    }
    // m_visualOrder[position] is the logical section shown at that position. Positions are filled
    // from the left, so each move only disturbs sections further right: order {2,0,1} first moves
    // section 2 to position 0, after which 0 and 1 are already in place.
    for (int position = 0; position < int(m_visualOrder.size()); ++position) {
        const int logical = m_visualOrder[std::size_t(position)];
        // Entries for sections the header no longer has are skipped.
        if (logical < titles->count() && titles->visualIndex(logical) != position)
            titles->moveSection(titles->visualIndex(logical), position);
    }
    m_applyingLayout = false;
}

void DBGrid::onSectionResized(int logical, int, int newSize)
{
    // A hidden section's size is not the column's width, so it is not stored.
    if (m_applyingLayout || horizontalHeader()->isSectionHidden(logical))
        return;
    if (DBGridColumn *c = column(logical))
        c->m_width = newSize;
    m_footer->update();
}

void DBGrid::onSectionMoved()
{
    if (!m_applyingLayout) {
        // After the user drags a title, the whole order is read back from the header.
        m_visualOrder.clear();
        for (int position = 0; position < horizontalHeader()->count(); ++position)
            m_visualOrder.push_back(horizontalHeader()->logicalIndex(position));
    }
    m_footer->update();
}

int DBGrid::firstVisibleColumn() const
{
    for (int position = 0; position < horizontalHeader()->count(); ++position) {
        const int logical = horizontalHeader()->logicalIndex(position);
        if (!isColumnHidden(logical))
            return logical;
    }
    // With every column hidden, column 0 is used.
    return 0;
}

// --- Modes

void DBGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_model->setEditable(!readOnly);
    // edit() still checks canEditCells, so these triggers open an editor only when the dataset
    // allows it.
    setEditTriggers(readOnly ? NoEditTriggers
                             : EditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked));
}

bool DBGrid::isFooterVisible() const
{
    // isHidden reflects the footer's own flag even while the grid itself is not yet shown.
    return !m_footer->isHidden();
}

void DBGrid::setFooterVisible(bool visible)
{
    m_footer->setVisible(visible);
    // placeFooter runs from updateGeometries and reserves or frees the viewport's bottom margin.
    updateGeometries();
}

void DBGrid::setSortsByTitleClick(bool sorts)
{
    m_sortByTitle = sorts;
    // onTitleClicked and showSortMarker both check m_sortByTitle, so the marker stays off.
    if (!sorts)
        horizontalHeader()->setSortIndicatorShown(false);
}

void DBGrid::setMultiSelect(bool multiSelect)
{
    m_multiSelect = multiSelect;
    setSelectionMode(multiSelect ? ExtendedSelection : SingleSelection);
}

bool DBGrid::canEditCells() const
{
    const db::DataSet *ds = dataSet();
    // No editing on a read-only grid, without a dataset, or on a closed dataset.
    if (m_readOnly || !ds || !ds->isActive())
        return false;
    // Auto-edit off: typing does not start editing a browsing record.
    return ds->isEditing() || !m_source || m_source->autoEdit();
}

bool DBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Every edit trigger passes through here, so the dataset's state is checked when the edit
    // starts, not when the triggers were set.
    if (!canEditCells())
        return false;
    return QTableView::edit(index, trigger, event);
}

// --- Cursor

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base class first updates the view's own state.
    QTableView::currentChanged(current, previous);
    db::DataSet *ds = dataSet();
    // Nothing to do while the grid is following the dataset (this change came from
    // onDataSetCursor) or when the dataset is already on this row.
    if (m_followingDataSet || !current.isValid() || !ds || !ds->isActive()
        || m_model->modelRow(ds->currentRow()) == current.row())
        return;
    // Leaving a row posts it (or cancels an untouched new one, which moves
    // the rows under it: the target is held by its bookmark). A refused post
    // keeps the dataset where it was, and the grid goes back there.
    const db::Bookmark target = ds->bookmarkAt(m_model->dataSetRow(current.row()));
    forms::runGuarded([&] { ds->gotoBookmark(target); });
    // The dataset did not reach the target, so the view is put back on the dataset's row, queued
    // so that it runs after this selection change has finished.
    if (ds->bookmark() != target && ds->currentRow() >= 0)
        QMetaObject::invokeMethod(
            this, [this] { if (dataSet()) onDataSetCursor(m_model->modelRow(dataSet()->currentRow())); }, Qt::QueuedConnection);
    else if (m_model->modelRow(ds->currentRow()) != currentIndex().row())
        onDataSetCursor(m_model->modelRow(ds->currentRow()));
}

// Takes a model row, not a dataset row.
void DBGrid::onDataSetCursor(int row)
{
    // An out-of-range row or a model without columns has no index to select.
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0)
        return;
    if (currentIndex().isValid() && currentIndex().row() == row)
        return;
    // The column the user was in is kept; otherwise the first one shown is used.
    const int column = currentIndex().isValid() ? currentIndex().column() : firstVisibleColumn();
    const QModelIndex target = m_model->index(row, column);
    // Stops currentChanged from moving the dataset again in reply to this selection.
    m_followingDataSet = true;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_followingDataSet = false;
    scrollTo(target);
}

// --- Sorting

void DBGrid::setViewSort(const QString &fields)
{
    // The order is applied in the model only; the dataset's own sort is left unchanged.
    m_model->setViewSort(fields);
    showSortMarker();
}

QString DBGrid::viewSort() const
{
    return m_model->viewSort();
}

// The order shown: the grid's own when it has one, else the dataset's.
QString DBGrid::shownSort() const
{
    const db::DataSet *ds = dataSet();
    // A grid order of its own takes precedence over the dataset's sort.
    if (!m_model->viewSort().isEmpty())
        return m_model->viewSort();
    return ds ? ds->sort() : QString();
}

void DBGrid::onTitleClicked(int section)
{
    db::DataSet *ds = dataSet();
    const db::Field *field = m_model->fieldAt(section);
    if (!m_sortByTitle || !ds || !ds->isActive() || !field)
        return;
    // Only the first key counts: "Name desc, Id" gives "Name desc", and so words ["Name", "desc"].
    const QString current = shownSort().split(u',').value(0).simplified();
    const QStringList words = current.split(u' ');
    const bool sameField = words.value(0).compare(field->name(), Qt::CaseInsensitive) == 0;
    // Clicking the sorted field flips its direction, and any other field sorts ascending: with
    // "Qty" shown, a click on Qty gives "Qty desc" and the next click "Qty" again.
    const bool descending = sameField && words.value(1).compare(u"desc", Qt::CaseInsensitive) != 0;
    const QString sort = descending ? field->name() + QStringLiteral(" desc") : field->name();
    forms::runGuarded([&] {
        // The record the user was on stays current after the sort; a grid
        // with an order of its own sorts only what it shows.
        const db::Bookmark at = ds->bookmark();
        if (!m_model->viewSort().isEmpty())
            m_model->setViewSort(sort);
        else
            ds->setSort(sort);
        // The bookmark is only restored when there was a current record.
        if (at.isValid())
            ds->gotoBookmark(at);
    });
    showSortMarker();
}

// The marker shows the first key of the order shown, however it was sorted.
void DBGrid::showSortMarker()
{
    QHeaderView *titles = horizontalHeader();
    const QStringList words = shownSort().split(u',').value(0).simplified().split(u' ');
    // -1 when the first key is not the field of any column, which hides the marker.
    const int section = words.isEmpty() ? -1 : m_model->columnOfField(words.value(0));
    if (!m_sortByTitle || section < 0) {
        titles->setSortIndicatorShown(false);
        return;
    }
    const bool descending = words.value(1).compare(u"desc", Qt::CaseInsensitive) == 0;
    titles->setSortIndicator(section, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    titles->setSortIndicatorShown(true);
}

// --- Footer

void DBGrid::invalidateFooter()
{
    // Destroying the run drops a background total that is still on its way.
    m_footerRun.reset(); // its totals are of rows no longer shown
    // The next footerValue or computeFooterBeside recomputes.
    m_footerDirty = true;
    m_footer->update();
}

void DBGrid::resetFooterValues() const
{
    // One zeroed slot per column, so footerText can index these vectors by column.
    m_footerValues.assign(std::size_t(m_columns.size()), Decimal());
    m_footerOverflow.assign(std::size_t(m_columns.size()), false);
    m_footerBlank.assign(std::size_t(m_columns.size()), false);
}

// One pass over the rows for every summed column, only when the data changed.
void DBGrid::computeFooter() const
{
    // Cleared first so that footerValue does not start another pass from inside this one.
    m_footerDirty = false;
    resetFooterValues();
    db::DataSet *ds = dataSet();
    if (!ds || !ds->isActive())
        return;
    // Summing only the loaded rows would miss the unread ones, so the database totals every row.
    if (ds->canFetchMore()) {
        computeFooterOverAllRows(*ds);
        return;
    }
    const int rows = m_model->rowCount();
    // Throws when the sum leaves the range of money.
    const auto sumOf = [&](const db::Field &field) {
        Decimal sum;
        for (int row = 0; row < rows; ++row) {
            bool ok = false;
            // NULL or non-numeric values fail to convert and are left out of the sum.
            const Decimal value = Decimal::fromVariant(ds->value(row, field.index()), &ok);
            if (ok)
                sum += value;
        }
        return sum;
    };
    for (int i = 0; i < m_columns.size(); ++i) {
        const DBGridColumn *column = m_columns.at(i);
        if (column->footer() == DBGridColumn::Footer::Count) {
            // A count is the number of rows in the model.
            m_footerValues[std::size_t(i)] = Decimal::fromInteger(rows);
            continue;
        }
        if (column->footer() == DBGridColumn::Footer::Ratio) {
            const db::Field *numerator = ds->findField(column->footerNumerator());
            const db::Field *denominator = ds->findField(column->footerDenominator());
            // Blank until a non-zero divisor gives a value: numerator sum 30 over denominator sum
            // 12 shows 2.5, while a denominator sum of 0 stays blank.
            m_footerBlank[std::size_t(i)] = true;
            if (!numerator || !denominator)
                continue;
            try {
                const Decimal divisor = sumOf(*denominator);
                if (divisor != Decimal()) {
                    m_footerValues[std::size_t(i)] = sumOf(*numerator) / divisor;
                    m_footerBlank[std::size_t(i)] = false;
                }
            } catch (const std::exception &) {
                // Overflow shows "#####" rather than a blank.
                m_footerOverflow[std::size_t(i)] = true;
                m_footerBlank[std::size_t(i)] = false;
            }
            continue;
        }
        const db::Field *field = m_model->fieldAt(i);
        // Footer None, and Sum columns with no field, keep the zero set by resetFooterValues.
        if (column->footer() != DBGridColumn::Footer::Sum || !field)
            continue;
        Decimal sum;
        try {
            sum = sumOf(*field);
        } catch (const std::exception &) {
            m_footerOverflow[std::size_t(i)] = true; // beyond the range of money
        }
        // After an overflow the stored value is zero; footerText shows "#####" in its place.
        m_footerValues[std::size_t(i)] = sum;
    }
}

// The columns whose footers the database computes while rows are still
// unread, and the fields each needs, every field once.
struct DBGrid::FooterPlan {
    // The column index and, for each value it needs, a position in fields; Count columns need
    // none.
    struct Wanted {
        int column;
        std::optional<std::size_t> sum, numerator, denominator;
    };
    // Field indexes to total, each listed once however many columns use it.
    std::vector<int> fields;
    std::vector<Wanted> wanted;
};

DBGrid::FooterPlan DBGrid::footerPlan(const db::DataSet &ds) const
{
    FooterPlan plan;
    // Returns the field's position in plan.fields, appending it when new: a Sum on Amount (index
    // 4) and a ratio Amount/Qty (4 and 7) give fields [4, 7], with sum 0, numerator 0 and
    // denominator 1.
    const auto indexOf = [&](const db::Field *field) {
        const auto it = std::find(plan.fields.begin(), plan.fields.end(), field->index());
        if (it != plan.fields.end())
            return std::size_t(it - plan.fields.begin());
        plan.fields.push_back(field->index());
        return plan.fields.size() - 1;
    };
    for (int i = 0; i < m_columns.size(); ++i) {
        const DBGridColumn *column = m_columns.at(i);
        FooterPlan::Wanted w{i, {}, {}, {}};
        if (column->footer() == DBGridColumn::Footer::Ratio) {
            const db::Field *numerator = ds.findField(column->footerNumerator());
            const db::Field *denominator = ds.findField(column->footerDenominator());
            // Such a ratio is left out of the plan and stays blank in applyTotals.
            if (!numerator || !denominator)
                continue;
            w.numerator = indexOf(numerator);
            w.denominator = indexOf(denominator);
        } else if (column->footer() == DBGridColumn::Footer::Sum) {
            // A Sum column without a field is still listed but gets no slot, so applyTotals leaves
            // its zero.
            if (const db::Field *field = m_model->fieldAt(i))
                w.sum = indexOf(field);
        } else if (column->footer() != DBGridColumn::Footer::Count) {
            continue;
        }
        plan.wanted.push_back(w);
    }
    return plan;
}

// Rows are still unread: the dataset's totals over every row (computed by
// the database), one statement for all columns.
void DBGrid::computeFooterOverAllRows(db::DataSet &ds) const
{
    const FooterPlan plan = footerPlan(ds);
    // With no footer wanted, the database is not asked at all.
    applyTotals(plan, plan.wanted.empty() ? db::DataSet::Totals{} : ds.totals(plan.fields));
}

void DBGrid::applyTotals(const FooterPlan &plan, const db::DataSet::Totals &totals) const
{
    for (int i = 0; i < m_columns.size(); ++i) // a ratio over nothing shows nothing
        m_footerBlank[std::size_t(i)] = m_columns.at(i)->footer() == DBGridColumn::Footer::Ratio;
    for (const FooterPlan::Wanted &w : plan.wanted) {
        const auto i = std::size_t(w.column);
        // The count is the database's row count, not the loaded rows.
        if (m_columns.at(w.column)->footer() == DBGridColumn::Footer::Count) {
            m_footerValues[i] = Decimal::fromInteger(totals.count);
        } else if (w.sum) {
            // An empty sum means the database's total could not be read as money, which is shown
            // as overflow.
            if (totals.sums[*w.sum])
                m_footerValues[i] = *totals.sums[*w.sum];
            else
                m_footerOverflow[i] = true;
        } else if (w.numerator) {
            const auto &numerator = totals.sums[*w.numerator];
            const auto &divisor = totals.sums[*w.denominator];
            // A missing part shows overflow; a zero divisor leaves the ratio blank.
            if (!numerator || !divisor) {
                m_footerOverflow[i] = true;
                m_footerBlank[i] = false;
            } else if (*divisor != Decimal()) {
                try {
                    m_footerValues[i] = *numerator / *divisor;
                    m_footerBlank[i] = false;
                } catch (const std::exception &) {
                    m_footerOverflow[i] = true;
                    m_footerBlank[i] = false;
                }
            }
        }
    }
}

void DBGrid::computeFooterBeside()
{
    // Only when rows are unread and the totals are dirty; a run already in flight is not started
    // twice.
    if (!footerNeedsDatabase() || m_footerRun)
        return;
    m_footer->setToolTip({}); // an earlier failure's reason no longer holds
    // footerNeedsDatabase has made sure a dataset is bound.
    db::DataSet &ds = *dataSet();
    const FooterPlan plan = footerPlan(ds);
    std::optional<db::DataSet::TotalsStatement> statement;
    // The statement is requested only when the connection allows a run beside the grid; without
    // one the footer is computed here and now.
    if (!plan.wanted.empty() && db::BackgroundTotals::canRunBeside(*ds.connection()))
        statement = ds.totalsStatement(plan.fields); // may read a small rest instead
    if (!statement) {
        computeFooter();
        m_footer->update();
        return;
    }
    // The run keeps its own copy of the plan, so columns changed meanwhile do not change which
    // totals land where.
    m_footerRun = std::make_unique<db::BackgroundTotals>(
        *ds.connection(), *statement,
        [this, plan](const db::BackgroundTotals::Outcome &outcome) { footerArrived(plan, outcome); });
}

void DBGrid::footerArrived(const FooterPlan &plan, const db::BackgroundTotals::Outcome &outcome)
{
    // Called from the run itself: it goes once this call has returned.
    m_footerRun.release()->deleteLater();
    if (!outcome.totals && outcome.error.isEmpty()) {
        // A write to the file came first; the footer asks again a moment later.
        QTimer::singleShot(1000, m_footer, [footer = m_footer] { footer->update(); });
        return;
    }
    resetFooterValues();
    m_footerDirty = false;
    if (outcome.totals) {
        applyTotals(plan, *outcome.totals);
    } else {
        // On failure every footer is blank and the reason sits in the tooltip, which the next
        // computeFooterBeside clears.
        m_footerBlank.assign(m_footerBlank.size(), true);
        m_footer->setToolTip(QStringLiteral("合计未能算出：") + outcome.error);
    }
    m_footer->update();
}

bool DBGrid::footerNeedsDatabase() const
{
    const db::DataSet *ds = dataSet();
    // Also false when no column has a footer, so nothing is queried for a grid without totals.
    return m_footerDirty && ds && ds->isActive() && ds->canFetchMore()
           && std::any_of(m_columns.begin(), m_columns.end(),
                          [](const DBGridColumn *c) { return c->footer() != DBGridColumn::Footer::None; });
}

Decimal DBGrid::footerValue(int column) const
{
    // Also recomputes when columns were added or removed since the last pass, so the vectors
    // always match the column count.
    if (m_footerDirty || m_footerValues.size() != std::size_t(m_columns.size()))
        computeFooter();
    // An out-of-range column gives zero.
    return column >= 0 && column < int(m_footerValues.size()) ? m_footerValues[std::size_t(column)] : Decimal();
}

QString DBGrid::footerText(int column) const
{
    const DBGridColumn *c = this->column(column);
    // A guarded column's total is not shown either.
    if (!c || c->footer() == DBGridColumn::Footer::None || c->isGuarded())
        return {};
    // Called before the flags are read because it may resize the vectors.
    const Decimal value = footerValue(column);
    if (m_footerOverflow[std::size_t(column)])
        return QStringLiteral("#####");
    if (m_footerBlank[std::size_t(column)])
        return {};
    return formatFooter(column, value);
}

QString DBGrid::formatFooter(int column, Decimal value) const
{
    const DBGridColumn *c = this->column(column);
    if (!c || c->footer() == DBGridColumn::Footer::None)
        return {};
    if (c->footer() == DBGridColumn::Footer::Count)
        return db::formatDecimal(value, c->footerFormat().isEmpty() ? QStringLiteral("0") : c->footerFormat());
    QString format = c->footerFormat();
    if (format.isEmpty()) {
        const db::Field *field = m_model->fieldAt(column);
        // Sums of quantities and of money in their one format.
        const QString chosen = ChosenNumberFormat(*m_model, column);
        // Integer sums use "#,##0"; other fields use the column's chosen number format, or
        // TotalFormat when there is none.
        format = field && field->type() == FieldType::Integer ? QStringLiteral("#,##0")
                 : chosen.isEmpty()                           ? TotalFormat
                                                              : chosen;
    }
    return db::formatDecimal(value, format);
}

void DBGrid::updateGeometries()
{
    // The base class first lays out the viewport, whose new geometry the footer then follows.
    QTableView::updateGeometries();
    placeFooter();
}

// The footer takes a strip under the rows, above the horizontal scroll bar.
void DBGrid::placeFooter()
{
    // setViewportMargins leads back to updateGeometries, which would re-enter here.
    if (m_placingFooter)
        return;
    m_placingFooter = true;
    const QMargins margins = viewportMargins();
    const int height = m_footer->isHidden() ? 0 : m_footer->preferredHeight();
    if (margins.bottom() != height)
        setViewportMargins(margins.left(), margins.top(), margins.right(), height);
    if (height > 0) {
        const QRect view = viewport()->geometry();
        // The strip starts on the pixel row just below the viewport and is as wide as it.
        m_footer->setGeometry(view.left(), view.bottom() + 1, view.width(), height);
    }
    m_placingFooter = false;
}

void DBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves the columns under the footer's cells.
    if (dx != 0)
        m_footer->update();
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Enter presses the button of a button-edit cell.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only when the current column is a button-edit one and the grid is not read-only; otherwise
    // Ctrl+Enter goes to the table.
    if (enter && event->modifiers() == Qt::ControlModifier && currentColumn() && currentColumn()->isButtonEdit() &&
        !m_readOnly) {
        emitButtonClicked(currentIndex().column());
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::emitButtonClicked(int column)
{
    // The handler runs inside runGuarded, as the dataset moves and the sort do.
    if (DBGridColumn *c = this->column(column))
        forms::runGuarded([&] { Q_EMIT buttonClicked(c); });
}

// --- Selection

QList<int> DBGrid::selectedRows() const
{
    QList<int> rows;
    // Without multi-select the answer is the dataset's current row, whatever the view has
    // selected.
    if (!m_multiSelect) {
        if (const db::DataSet *ds = dataSet(); ds && ds->currentRow() >= 0)
            rows << ds->currentRow();
        return rows;
    }
    for (const QItemSelectionRange &range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << m_model->dataSetRow(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QList<db::Bookmark> DBGrid::selectedBookmarks() const
{
    QList<db::Bookmark> bookmarks;
    if (const db::DataSet *ds = dataSet())
        for (int row : selectedRows())
            bookmarks << ds->bookmarkAt(row);
    return bookmarks;
}

// --- GridLayout

int DBGrid::columnCount() const
{
    return int(m_columns.size());
}

QString DBGrid::columnName(int column) const
{
    const DBGridColumn *c = this->column(column);
    return c ? c->objectName() : QString();
}

int DBGrid::columnWidth(int column) const
{
    const DBGridColumn *c = this->column(column);
    return c ? c->width() : 0;
}

void DBGrid::setColumnWidth(int column, int width)
{
    if (DBGridColumn *c = this->column(column))
        c->setWidth(width);
}

bool DBGrid::isColumnVisible(int column) const
{
    // A column counts as shown only when its header section is not hidden.
    return column >= 0 && column < columnCount() && !isColumnHidden(column);
}

int DBGrid::columnPosition(int column) const
{
    return horizontalHeader()->visualIndex(column);
}

void DBGrid::moveColumn(int column, int position)
{
    QHeaderView *titles = horizontalHeader();
    if (column < 0 || column >= titles->count())
        return;
    // The target position is clamped into the header's range, so any integer is accepted.
    titles->moveSection(titles->visualIndex(column), std::clamp(position, 0, titles->count() - 1));
}

} // namespace vestra::widgets
