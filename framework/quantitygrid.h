#pragma once
#include "platform/db/decimal.h"
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <optional>
#include <vector>

namespace vestra {

// The quantities of one product by colour and size, laid out as the
// documents read them after the quantity matrix closed: row 0 holds the size
// names (row 0 of column n: the n-th size), column 0 the colour names, and
// every other cell the quantity typed for that colour and size, as text ("",
// or a whole number without leading zeros). A cell under an empty head (a
// member whose size or colour no longer exists) takes no quantity.
class QuantityGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QuantityGridModel(QObject *parent = nullptr);

    // Lays the grid out anew, every quantity empty.
    void setHeads(const QStringList &sizeNames, const QStringList &colourNames);
    int sizeCount() const { return int(m_sizes.size()); }
    int colourCount() const { return int(m_colours.size()); }

    // Grid coordinates: quantities are at row >= 1, column >= 1.
    QString quantity(int row, int column) const;
    bool isQuantityCell(int row, int column) const;
    bool isEditableCell(int row, int column) const;
    // Writes a quantity; false (and nothing changes) for a text that is no
    // quantity (see normalizedQuantity) or a cell that takes no quantity.
    bool setQuantity(int row, int column, const QString &text);
    // Every quantity cell set to the same text (the matrix's cancel: "0").
    void fillQuantities(const QString &text);

    db::Decimal rowTotal(int row) const;
    db::Decimal columnTotal(int column) const;
    db::Decimal grandTotal() const;

    // "" for an empty text; for a number with an optional sign, at most
    // MaxDigits digits before the point and two after it, the number written
    // plainly ("007" -> "7", "-1.50" -> "-1.5"); nothing (nullopt) otherwise.
    static std::optional<QString> normalizedQuantity(const QString &text);
    static constexpr int MaxDigits = 6;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    bool isCell(const QModelIndex &index) const;
    static db::Decimal valueOf(const QString &text) { return db::Decimal::parse(text).value_or(db::Decimal()); }
    QString &cell(int row, int column) { return m_cells[std::size_t((row - 1) * sizeCount() + column - 1)]; }
    const QString &cell(int row, int column) const { return m_cells[std::size_t((row - 1) * sizeCount() + column - 1)]; }

    QStringList m_sizes;
    QStringList m_colours;
    std::vector<QString> m_cells; // colours × sizes, row by row
};

// What the user sees of a QuantityGridModel: the colours as row titles, the
// sizes as column titles, the quantities in the cells, and a 合计 column and
// row with the totals per colour, per size and overall, following every
// change. Edits go through to the grid.
class QuantityMatrixViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QuantityMatrixViewModel(QuantityGridModel *grid, QObject *parent = nullptr);

    QuantityGridModel *grid() const { return m_grid; }
    bool isTotalRow(int row) const { return row == m_grid->colourCount(); }
    bool isTotalColumn(int column) const { return column == m_grid->sizeCount(); }
    // The grid's index behind a cell of this model (invalid for totals).
    QModelIndex gridIndex(const QModelIndex &index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void gridChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    QuantityGridModel *m_grid;
};

// The table of the quantity matrix, made for typing fast: a digit replaces
// the cell's quantity, Enter stores it and moves right (at the end of a row
// to the first cell of the next; after the last cell endReached is emitted),
// the arrows store and move in every direction even while a cell is being
// typed in, Delete and Backspace empty the selected cells, and other
// characters are refused.
class QuantityGridView : public QTableView {
    Q_OBJECT
public:
    explicit QuantityGridView(QWidget *parent = nullptr);

    // Moves to the next quantity cell as Enter does.
    void moveToNextCell();
    // Moves the current cell one step in the arrow's direction.
    void moveByArrow(int key);
    // Empties the quantities of the selected cells (the current one when
    // none is selected).
    void clearSelectedCells();
    // Stores what is being typed into a cell, leaving the editor open.
    void commitOpenEditor();

Q_SIGNALS:
    void endReached();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QuantityMatrixViewModel *matrix() const;
    int quantityRows() const;
    int quantityColumns() const;
    void goTo(int row, int column);

    friend class QuantityCellDelegate;
    QPointer<QWidget> m_editor; // the last cell editor opened
};

} // namespace vestra
