#pragma once
#include "framework/ufrmpicker.h"

class QLabel;

namespace vestra::db {
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBTextEdit;
}

namespace vestra {

// The dialog 菜单新增 (Tfrmmenuadd): the form number and caption of a new
// menu entry, typed into a new forminfo row. The row is handed back
// unwritten through PickResult (its current record) and PickConfirmed:
// menu maintenance writes it, with its position and rights rows, when it
// closes. 确定 confirms only when both boxes hold text, the form number has
// no blank and no entry has it yet.
class Tfrmmenuadd : public TfrmPicker {
    Q_OBJECT
public:
    explicit Tfrmmenuadd(QWidget *parent = nullptr);

    void BtnOKClick() override;

    db::DataSet *ADOQuery1 = nullptr;
    db::DataSource *DataSource1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    widgets::DBTextEdit *DBEdit1 = nullptr; // formno
    widgets::DBTextEdit *DBEdit2 = nullptr; // name

protected:
    void FormCreate() override;
};

} // namespace vestra
