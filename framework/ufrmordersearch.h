#pragma once
#include "ufrmbase.h"

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace vestra::db {
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBGrid;
}

namespace vestra {

// A free-SQL window (frmOrderSearch): 查询 runs the statement of the upper
// memo in the upper grid and that of the lower memo in the lower grid, each
// grid showing every column of its result. The category tree on the left is
// left empty; 预览 and 打印 do nothing.
//
// Components: TreeView1, MemoMaster, MemoDetail, GridMaster, GridDetail,
// MasterData / DetailData, BtnSearch "查询[&S]", BtnView "预览[&V]",
// BtnPrint "打印[P]", BtnClose "退出[&C]".
class TfrmOrderSearch : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmOrderSearch(QWidget *parent = nullptr);
    ~TfrmOrderSearch() override;

    QPlainTextEdit *MemoMaster = nullptr;
    QPlainTextEdit *MemoDetail = nullptr;
    db::DataSet *MasterData = nullptr;
    db::DataSet *DetailData = nullptr;

    // Runs both memos; an empty memo leaves its grid as it is.
    virtual void BtnSearchClick();
    virtual void BtnCloseClick();

private:
    widgets::DBGrid *m_masterGrid = nullptr;
    widgets::DBGrid *m_detailGrid = nullptr;
};

} // namespace vestra
