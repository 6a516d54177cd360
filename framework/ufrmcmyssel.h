#pragma once
#include "framework/ufrmpicker.h"
#include "platform/db/decimal.h"
#include <QList>
#include <QString>

class QAbstractItemModel;
class QLabel;
class QPushButton;

namespace vestra {

class QuantityGridModel;
class QuantityGridView;
class QuantityMatrixViewModel;

// The quantity matrix (尺码颜色选择): the sizes of a size group as columns,
// the colours of a colour group as rows, and the quantity of every size and
// colour of one product typed into the cells, with live totals per colour,
// per size and overall.
//
//   auto *matrix = CreateForm<TfrmCMYSSel>();
//   matrix->Setup(product.cmzdh, product.yszdh);
//   forms::ShowModalForm(matrix);
//   for (const MatrixQuantity &q : QuantityMatrixEntries(*QuantityMatrix)) … one line each …
//
// On closing, the grid (QuantityGridModel: row 0 size names, column 0
// colour names) is handed over through QuantityMatrix; it lives as long as
// the window. 确 定 keeps the quantities as typed; 取 消, the window frame
// and Escape set every quantity to "0", so they yield no lines.
//
// Components: StringGrid1 (the table), BtnOK "确 定(&Y)", BtnCancel "取 消(&C)".
class TfrmCMYSSel : public TfrmPicker {
    Q_OBJECT
public:
    explicit TfrmCMYSSel(QWidget *parent = nullptr);
    ~TfrmCMYSSel() override;

    // Lays out the members of the two groups, in the order the database
    // returns them, named through the lookup module (an unknown code gives
    // an empty head, under which nothing can be typed). The first cell is
    // ready for typing. The product (its code and name) stands in the title.
    void Setup(const QString &sizeGroup, const QString &colourGroup, const QString &product = {});

    // The matrix is sized to its content, never to a stored rectangle.
    void ApplyBounds(const QString &bounds) override { Q_UNUSED(bounds); }


    QuantityGridModel *Grid = nullptr;
    QuantityMatrixViewModel *Matrix = nullptr;
    QuantityGridView *StringGrid1 = nullptr;
    QLabel *lblHint = nullptr;

protected:
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildContent();
    void fitToContent();
    // The columns share the width the table has beyond their own.
    void spreadColumns();
    QList<int> m_fittedWidths;
    QWidget *m_viewport = nullptr;

};

// One quantity of the matrix: the cell's size and colour by name and by the
// code the lookup module gives for that name (the first size or colour so
// named: two sizes of one name cannot be told apart), and the quantity.
struct MatrixQuantity {
    QString sizeName;
    QString colourName;
    QString sizeCode;
    QString colourCode;
    db::Decimal quantity;
};

// The quantities of a matrix grid, row by row from row 1 and in each row
// column by column from column 1; cells that are empty or "0" are skipped.
QList<MatrixQuantity> QuantityMatrixEntries(const QAbstractItemModel &grid);

} // namespace vestra
