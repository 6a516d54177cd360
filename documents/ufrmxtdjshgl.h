#pragma once
#include "framework/ufrmbase.h"
#include <QVariantMap>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vestra::db {
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBGrid;
}

namespace vestra {

// Audit management (系统单据审核管理): lists the documents of one kind
// (optionally of one audit state) in a date range and a warehouse, audits or
// un-audits the current document or all listed ones, and opens a document
// in its own window.
//
// Selecting a node lists at once, the end date excluded and a transfer
// found by either of its warehouses; the search button lists with the end
// date included and a transfer found by its issuing warehouse only.
//
// An audit sets checkflag 1 -> 2 and an un-audit 2 -> 1, each only where the
// document still has the state it is changed from: a document closed (or
// audited) by another workstation after the list was read stays as it is.
// The changes of one action are one unit of work. Adjustments, whose audit
// posts stock, are refused here.
//
// Components: Tree1, DateKS, DateZZ, BtnEdtCK (warehouse name, its pick
// button BtnPickCK), BtnSearch, DBGridEh1 over ListData, PopupMenu1.
class TfrmXTDJSHGL : public TfrmBase {
    Q_OBJECT
public:
    enum Kind { Receipt, Transfer, Sale, Stocktaking, Adjustment };

    explicit TfrmXTDJSHGL(QWidget *parent = nullptr);
    ~TfrmXTDJSHGL() override;

    QTreeWidget *Tree1 = nullptr;
    QLineEdit *DateKS = nullptr;
    QLineEdit *DateZZ = nullptr;
    QLineEdit *BtnEdtCK = nullptr;
    QToolButton *BtnPickCK = nullptr;
    QPushButton *BtnSearch = nullptr;
    widgets::DBGrid *DBGridEh1 = nullptr;
    db::DataSet *ListData = nullptr;
    db::DataSource *ListDs = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *ActDetail = nullptr;     // 详细资料
    QAction *ActAudit = nullptr;      // 审核当前已录
    QAction *ActAuditAll = nullptr;   // 审核所有记录
    QAction *ActUnaudit = nullptr;    // 反审核当前记录
    QAction *ActUnauditAll = nullptr; // 反审核所有记录
    QAction *ActExit = nullptr;       // 退出

    // The warehouse code last picked.
    QString WarehouseCode;

    // The node of a kind, or of one of its states ("1", "2", "3").
    QTreeWidgetItem *nodeOf(Kind kind, const QString &state = {}) const;
    // Lists as selecting the current node does.
    void Tree1Change();
    void BtnSearchClick();
    void PickWarehouse();
    // Audit (true) or un-audit (false) the current row or every listed row.
    void AuditDocuments(bool audit, bool allRows);
    // Opens the current row's document modally in its own window.
    void ShowDetail();
    // Enables the pop-up menu's actions from the current row's state.
    void UpdateMenu();

private:
    bool selectedKind(Kind &kind, QString &state) const;
    void list(bool bySearch);
    void relist();

    bool m_listedBySearch = false;
    bool m_listed = false;
};

} // namespace vestra
