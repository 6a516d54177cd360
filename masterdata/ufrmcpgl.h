#pragma once
#include "framework/ufrmbase.h"
#include <QString>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vestra {

// The condition the product filter hands back, over the caller's product
// table C: " 1=1 ", then the supplier, the category with its subtree, and
// the product codes (one code alone gives that product, two a range).
// Empty values add nothing.
QString ProductFilterCondition(const QString &supplierCode, const QString &categoryCode, const QString &fromCode,
                               const QString &toCode);

// The product filter (产品过滤) with which the stocktaking preparation
// restricts the products it imports: supplier, category, a range of product
// codes, the warehouse and 过滤零数量. The caller presets the warehouse,
// runs the filter modally and reads ConditionText (empty when 退出 closed
// it), FilterZero and WarehouseCode afterwards. Windows of other libraries
// reach the same values through the properties of the same names.
//
// Components: edtcsmc (read-only, picker), edtcplb (category, picker),
// edtItem1 / edtItem2 (upper case, picker), edtck (read-only, picker),
// chkZero 过滤零数量, BtnOK "确定[&O]", BtnExit "退出[&C]".
class TfrmCPGL : public TfrmBase {
    Q_OBJECT
    Q_PROPERTY(QString ConditionText MEMBER ConditionText)
    Q_PROPERTY(QString WarehouseCode MEMBER WarehouseCode)
    Q_PROPERTY(QString WarehouseName READ warehouseName WRITE setWarehouseName)
    Q_PROPERTY(bool FilterZero READ filterZero WRITE setFilterZero)
public:
    explicit TfrmCPGL(QWidget *parent = nullptr);

    // The warehouse the caller starts with.
    void SetWarehouse(const QString &code, const QString &name);

    QString ConditionText;
    QString WarehouseCode;
    QString SupplierCode;
    QString CategoryCode;

    QString warehouseName() const;
    void setWarehouseName(const QString &name);
    bool filterZero() const;
    void setFilterZero(bool on);

    void PickSupplier();
    void PickCategory();
    void PickProduct(QLineEdit *box);
    void PickWarehouse();
    void BtnOKClick();
    void BtnExitClick();

    QLineEdit *edtcsmc = nullptr;
    QLineEdit *edtcplb = nullptr;
    QLineEdit *edtItem1 = nullptr;
    QLineEdit *edtItem2 = nullptr;
    QLineEdit *edtck = nullptr;
    QCheckBox *chkZero = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnExit = nullptr;

private:
    QLineEdit *pickerBox(const QString &name, bool readOnly, const std::function<void()> &pick);
    void addClearAction(QLineEdit *box, QString *code);
};

} // namespace vestra
