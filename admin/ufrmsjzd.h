#pragma once
#include "framework/ufrmbase.h"

class QToolButton;

namespace vestra::db {
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBGrid;
class DBNavigator;
}

namespace vestra {

// The data dictionary (数据字典维护, frmsjzd): the tables of sjzdzb and, below,
// the columns of the chosen table from sjzdcb, both edited in place and
// written row by row. The captions edited here are what every window opened
// afterwards shows.
//
// 抓表结构 completes the dictionary from the database's catalog: a row for
// every table and every column it lacks (the column's type and stored
// length), leaving every existing row as it is.
class Tfrmsjzd : public TfrmBase {
    Q_OBJECT
public:
    explicit Tfrmsjzd(QWidget *parent = nullptr);

    // 抓表结构. Returns the number of rows added (tables and columns).
    int BtnReadStructureClick();
    void BtnExitClick();

    QToolButton *BtnReadStructure = nullptr;
    QToolButton *BtnExit = nullptr;
    widgets::DBNavigator *DBNavigator1 = nullptr;
    widgets::DBNavigator *DBNavigator2 = nullptr;
    widgets::DBGrid *DBGrid1 = nullptr;
    widgets::DBGrid *DBGrid2 = nullptr;
    db::DataSet *QryMaster = nullptr;
    db::DataSet *QryDetail = nullptr;
    db::DataSource *DsMaster = nullptr;
    db::DataSource *DsDetail = nullptr;

protected:
    void FormCreate() override;
    void FormCloseQuery(bool &canClose) override;

private:
    // Reads the column rows of the master's current table.
    void openDetail();
};

} // namespace vestra
