#pragma once
#include "gridlayout.h"
#include "platform/db/backgroundtotals.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/decimal.h"
#include <QPointer>
#include <QTableView>
#include <functional>
#include <memory>

namespace vestra::widgets {

class DataSetModel;
class DBGrid;
class DBGridFooter;

// The format of every footer total (quantities and amounts alike).
inline const QString TotalFormat = QStringLiteral("#,##0.00");

// One column of a DBGrid, bound to a field of the grid's dataset (a data,
// lookup or calculated field). Its object name is its component name, by
// which the window remembers its width and position (e.g.
// "DetailGridDBTableView1item": the grid's name followed by the field name,
// unless another name is given). Caption and visibility follow the field's
// display label and visible flag until they are set on the column.
class DBGridColumn : public QObject {
    Q_OBJECT
public:
    enum class Footer { None, Sum, Count, Ratio };

    DBGrid *grid() const;
    // The column's number (its logical index, which moving it keeps).
    int index() const;
    QString fieldName() const { return m_fieldName; }
    // Null when the dataset has no such field (yet).
    db::Field *field() const;

    QString caption() const;
    void setCaption(const QString &caption);
    // Shown: the window's choice (or the field's flag), unless guarded.
    bool isVisible() const;
    void setVisible(bool visible);
    // The installed column guard refuses the column to the signed-in user:
    // it stays hidden, with its footer, whatever the window sets.
    bool isGuarded() const;
    int width() const;
    void setWidth(int width);
    // Display format of numbers ("0.00", "#,##0.00"); empty: the field's.
    QString displayFormat() const;
    void setDisplayFormat(const QString &format);
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);

    // A button edit: the cell editor has a "…" button that emits the
    // grid's buttonClicked with this column.
    bool isButtonEdit() const { return m_buttonEdit; }
    void setButtonEdit(bool buttonEdit) { m_buttonEdit = buttonEdit; }

    // A lookup column: the field holds keys of list's keyField; the cells
    // show its listField and the editor offers its rows.
    void setLookup(db::DataSet *list, const QString &keyField, const QString &listField);

    // The footer cell: the exact sum of the column's values (or the row
    // count) in the given display format. Without one, every total of the
    // program shows in the one total format, TotalFormat ("#,##0.00"; sums
    // of integer fields "#,##0"), and a count as a plain number.
    Footer footer() const { return m_footer; }
    void setFooter(Footer footer, const QString &format = {});
    void setFooterSum(const QString &format = {}) { setFooter(Footer::Sum, format); }
    QString footerFormat() const { return m_footerFormat; }
    // The footer of a rate: the sum of one field over the sum of another
    // (a margin rate's total is the total margin over the total sales, not
    // the sum of the rates); blank when the divisor sums to 0.
    void setFooterRatio(const QString &numeratorField, const QString &denominatorField, const QString &format = {});
    QString footerNumerator() const { return m_footerNumerator; }
    QString footerDenominator() const { return m_footerDenominator; }

private:
    friend class DBGrid;
    DBGridColumn(DBGrid *grid, const QString &fieldName, const QString &name);

    QString m_fieldName;
    QString m_caption;
    QString m_displayFormat;
    bool m_readOnly = false;
    QPointer<db::DataSet> m_listDataSet;
    QString m_listKeyField;
    QString m_listField;
    bool m_buttonEdit = false;
    Footer m_footer = Footer::None;
    QString m_footerFormat;
    QString m_footerNumerator;
    QString m_footerDenominator;
    int m_width = 90;
    // The field's flag decides until the column is shown or hidden itself.
    bool m_visibilitySet = false;
    bool m_visible = true;
    // The guard's last answer and what it was asked about.
    mutable QString m_guardKey;
    mutable bool m_guarded = false;
};

// Decides for a column of any grid whether the signed-in user may see it.
// One guard serves every grid of the program; without one nothing is guarded.
using ColumnGuard = std::function<bool(const DBGridColumn &column)>;

// The data grid of every window: a table view over a dataset bound through a
// DataSource. The current row follows the dataset's cursor and the other way
// round. Read-only by default; setReadOnly(false) lets cells be edited into
// the dataset (the row is posted when the cursor leaves it). Clicking a
// column title sorts the dataset on the client (again: descending), with a
// marker in the title; a grid with a view sort (setViewSort) sorts only
// what it shows. A footer row can show exact sums per column.
//
// Without columns added by the window, the grid shows one column per field
// of the dataset, generated whenever the dataset opens.
//
// Rows are read from the dataset as they are painted, so a grid of 100,000
// rows scrolls as smoothly as one of 20.
class DBGrid : public QTableView, public GridLayout {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    // Installs the guard every grid asks about its columns (see ColumnGuard).
    static void setColumnGuard(ColumnGuard guard);
    static const ColumnGuard &columnGuard();

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_source; }
    db::DataSet *dataSet() const;
    DataSetModel *dataModel() const { return m_model; }

    // --- Columns
    // name: the component name; empty gives the grid's name + field name.
    DBGridColumn *addColumn(const QString &fieldName, const QString &name = {});
    // Replaces the columns with one per field of the dataset, in field order.
    void createColumnsFromFields();
    void clearColumns();
    DBGridColumn *column(int index) const;
    DBGridColumn *columnByName(const QString &name) const;
    DBGridColumn *columnByField(const QString &fieldName) const;
    QList<DBGridColumn *> columns() const { return m_columns; }
    // The column of the current cell; null when none.
    DBGridColumn *currentColumn() const;

    // --- Modes
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    bool isFooterVisible() const;
    void setFooterVisible(bool visible);
    bool sortsByTitleClick() const { return m_sortByTitle; }
    void setSortsByTitleClick(bool sorts);
    bool isMultiSelect() const { return m_multiSelect; }
    void setMultiSelect(bool multiSelect);
    // Shows the rows sorted by fields while the dataset keeps its order
    // (DataSetModel::setViewSort); a title click then sorts the view only.
    void setViewSort(const QString &fields);
    QString viewSort() const;

    // --- Footer
    // The footer value of a column: the exact sum (Decimal) or the count.
    db::Decimal footerValue(int column) const;
    // As shown in the footer, formatted.
    QString footerText(int column) const;
    // The footer values are to be computed by the database (rows are still
    // unread) and have not been yet.
    bool footerNeedsDatabase() const;
    // Has the database compute them on a connection of its own while the
    // window stays in use (computed here at once where it cannot). The
    // footer shows them when they arrive.
    void computeFooterBeside();
    // A computation started by computeFooterBeside is under way.
    bool isFooterPending() const { return m_footerRun != nullptr; }
    // A value as the column's footer shows it (empty: the column has no footer).
    QString formatFooter(int column, db::Decimal value) const;

    // --- Selection
    // The selected rows (dataset rows) in dataset order; with single
    // selection, the current row.
    QList<int> selectedRows() const;
    QList<db::Bookmark> selectedBookmarks() const;

    // --- Editing
    // A cell editor is open.
    bool hasOpenEditor() const { return state() == EditingState; }
    // The last value an editor committed was refused (the box saying why
    // follows once the commit has finished).
    bool commitRefused() const { return m_commitRefused; }

    // --- GridLayout
    int columnCount() const override;
    QString columnName(int column) const override;
    int columnWidth(int column) const override;
    void setColumnWidth(int column, int width) override;
    bool isColumnVisible(int column) const override;
    int columnPosition(int column) const override;
    void moveColumn(int column, int position) override;

Q_SIGNALS:
    // The "…" button of a button-edit column's cell was clicked.
    void buttonClicked(vestra::widgets::DBGridColumn *column);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    friend class DBGridColumn;
    friend class DBGridDelegate;
    friend class DBGridFooter;
    // Whether a cell may be edited now (the data source's auto-edit rule).
    bool canEditCells() const;
    void syncModelColumns();
    void generateColumns();
    void applyColumnLayout();
    void onModelResetting();
    void onModelReset();
    void onDataSetCursor(int row);
    void onTitleClicked(int section);
    void onSectionResized(int logical, int oldSize, int newSize);
    void onSectionMoved();
    void showSortMarker();
    QString shownSort() const;
    void placeFooter();
    void invalidateFooter();
    void computeFooter() const;
    void computeFooterOverAllRows(db::DataSet &ds) const;
    struct FooterPlan;
    FooterPlan footerPlan(const db::DataSet &ds) const;
    void resetFooterValues() const;
    void applyTotals(const FooterPlan &plan, const db::DataSet::Totals &totals) const;
    void footerArrived(const FooterPlan &plan, const db::BackgroundTotals::Outcome &outcome);
    void emitButtonClicked(int column);
    int firstVisibleColumn() const;

    QPointer<db::DataSource> m_source;
    DataSetModel *m_model;
    DBGridFooter *m_footer;
    QList<DBGridColumn *> m_columns;
    std::vector<int> m_visualOrder; // logical column at each position
    bool m_generatedColumns = true; // the window added none: follow the fields
    bool m_readOnly = true;
    bool m_sortByTitle = true;
    bool m_multiSelect = false;
    bool m_followingDataSet = false;
    bool m_applyingLayout = false;
    bool m_placingFooter = false;
    bool m_commitRefused = false;
    mutable bool m_footerDirty = true;
    mutable std::vector<db::Decimal> m_footerValues;
    mutable std::vector<bool> m_footerOverflow;
    mutable std::vector<bool> m_footerBlank; // a ratio over nothing
    std::unique_ptr<db::BackgroundTotals> m_footerRun;
};

} // namespace vestra::widgets
