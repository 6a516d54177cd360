#pragma once
#include "framework/ufrmpicker.h"

class QComboBox;
class QLineEdit;

namespace vestra {

// 产品库存增加: a new stock row for the direct stock-row editor, not yet
// stored. 保存 checks product, size and colour and refuses a row that
// exists already (closing without adding); the caller stores an accepted
// row (isConfirmed()).
//
// Components: edtCkmc (warehouse name, read-only, pick button), edtItem
// (upper case, pick button), edtPm (name), cbCmdh (sizes), cbYsdh (colours),
// edtCksl, edtAqsl, edtBz, edtTm (read-only); BtnOK "保存(&S)",
// BtnCancel "取 消(&C)".
class Tfrmkctzadd : public TfrmPicker {
    Q_OBJECT
public:
    explicit Tfrmkctzadd(QWidget *parent = nullptr);

    // A blank row of the warehouse: cksl 0, aqsl 0.
    void Setup(const QString &warehouseCode, const QString &warehouseName);

    QString warehouse() const { return m_warehouse; }
    QString item() const;
    QString size() const;   // the size code
    QString colour() const; // the colour code
    QString quantity() const;
    QString safetyQuantity() const;
    QString remark() const;

    // 仓库资料查询 over the warehouses.
    void PickWarehouse();
    // 产品库存资料 of the row's warehouse; the first chosen row's product.
    void PickProduct();
    // Leaving the product box: a code that is no product says "无效编码！"
    // and the box keeps the focus. True when the code is fine (or empty).
    bool CheckProductCode();
    void BtnOKClick() override;

    QLineEdit *edtCkmc = nullptr;
    QLineEdit *edtItem = nullptr;
    QLineEdit *edtPm = nullptr;
    QComboBox *cbCmdh = nullptr;
    QComboBox *cbYsdh = nullptr;
    QLineEdit *edtCksl = nullptr;
    QLineEdit *edtAqsl = nullptr;
    QLineEdit *edtBz = nullptr;
    QLineEdit *edtTm = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_warehouse;
};

} // namespace vestra
