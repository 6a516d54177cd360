#pragma once
#include "framework/ufrmsingle.h"
#include "platform/db/decimal.h"
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace vestra::db {
class Connection;
class Field;
}
namespace vestra::widgets {
class DBButtonEdit;
class DBGrid;
class DBLookupComboBox;
class DBTextEdit;
}

namespace vestra {

// The lowest selling price of a retail price at a discount rate (percent):
// retail × rate rounded to a whole number, halves to even, divided by 100 —
// the discounted price to the cent (99.99 at 90 gives 89.99).
db::Decimal LowestSellingPrice(db::Decimal retailPrice, db::Decimal discountRate);

// Carries a changed product code into every table that has an item column
// except the product archive itself (document lines, stock, stocktaking,
// closing and costing rows). Runs inside the caller's transaction and throws
// the first failure, so that the caller rolls everything back.
void CarryProductCode(db::Connection &connection, const QString &oldCode, const QString &newCode);

// The product archive (产品档案维护): one row per product model with its
// name, unit, supplier, category and prices, the product's stock per
// warehouse, size and colour on a second tab, and the list of all products.
//
// Rules the window keeps:
// - a new product starts without a code, at discount 100 and zero prices;
//   with 复制 ticked it starts as a copy of the last product saved;
// - typing the code of an existing product fills name, unit, supplier and
//   category from it (the save then refuses the duplicate code);
// - a new retail price sets the lowest price to the retail price at the
//   discount rate; the lowest price and the discount must be above zero;
// - a changed code is carried into every other table in the save's own
//   transaction: a failure anywhere undoes the whole save and is shown, and
//   a code that another product has is refused before anything is written;
// - a product with stock rows cannot be deleted;
// - the cost price is shown only with the window's first spare right.
class Tfrmcpdawh : public TfrmSingle {
    Q_OBJECT
public:
    explicit Tfrmcpdawh(QWidget *parent = nullptr);
    ~Tfrmcpdawh() override;

    // Products are coded by the user: a new one starts without a code.
    QString NewCode() override;
    void AppendRecord() override;
    void EditRecord() override;
    void DeleteRecord() override;
    // 查询 opens the product picker and moves to the product chosen there.
    void SearchRecord() override;
    void CheckBeforeSave() override;
    void SaveInTransaction() override;
    void UpdateButtons(QObject *sender = nullptr) override;

    // The picker buttons of the panel (also Enter in their boxes).
    void PickProductCode();
    void PickSupplier();
    void PickCategory();
    // 期初设定: the opening stock of the current product, then its stock anew.
    void btnQCSDClick();
    // Reads the stock rows of the current product into the stock tab.
    void OpenStock();

    // The code remembered at 修改.
    QString oldCode() const { return m_oldCode; }

    // --- Named components
    widgets::DBButtonEdit *edtitem = nullptr;
    widgets::DBTextEdit *edtpm = nullptr;
    widgets::DBLookupComboBox *cbdwdh = nullptr;
    widgets::DBButtonEdit *edtgysdh = nullptr;
    widgets::DBTextEdit *edtcsmc = nullptr;
    widgets::DBButtonEdit *edtcplbmc = nullptr;
    widgets::DBLookupComboBox *cbcmzdh = nullptr; // size group
    widgets::DBLookupComboBox *cbyszdh = nullptr; // colour group
    QCheckBox *chkCopy = nullptr;                  // 复制
    QPushButton *btnQCSD = nullptr;                // 期初设定
    QTabWidget *PageControl1 = nullptr;
    widgets::DBTextEdit *edtlsj = nullptr;
    widgets::DBTextEdit *edtzdsj = nullptr;
    widgets::DBTextEdit *edtpfj = nullptr;
    widgets::DBTextEdit *edtcbj = nullptr;
    widgets::DBTextEdit *edtzk = nullptr;
    QLabel *lblcbj = nullptr;
    // The stock rows of the current product (select * from cpkc where item=:item).
    db::DataSet *ADOCPKC = nullptr;
    db::DataSource *DSCPKC = nullptr;
    widgets::DBGrid *cxGridKCDBTableView1 = nullptr;
    // The product list.
    widgets::DBGrid *cxGrid1DBTableView1 = nullptr;
    // The suppliers whose names the window shows (khcsda rows of kind 2).
    db::DataSet *ADOSuppliers = nullptr;

protected:
    // This window always opens at its designed place and size.
    void ApplyBounds(const QString &bounds) override { Q_UNUSED(bounds); }
    void FormCreate() override;
    void BtnSaveClick() override;
    QString DuplicateKeyMessage() const override;

private:
    void buildContent();
    QWidget *buildPanel();
    QWidget *buildTabs();
    void buildList();
    void defineFields();
    void refreshLookups();
    void hideToolButton(QWidget *button);
    // The first failing check before a product is written, shown; false then.
    bool CheckProduct();
    void rememberCopy();
    void applyCopy();
    void fillFromExistingProduct();
    void refuseTakenCodeWhileEditing(const QString &typed);
    void currentProductChanged();
    void showLookupOf(const db::Field *key);
    void cycleListSort(int section);
    QString currentCode() const;

    QString m_oldCode;
    QString m_stockItem;
    bool m_stockLoaded = false;
    // What 复制 remembers of the last product saved: field and value.
    QList<std::pair<QString, QVariant>> m_copy;
    // The list's sort: the field and 0 none, 1 ascending, 2 descending.
    QString m_sortField;
    int m_sortStep = 0;
};

} // namespace vestra
