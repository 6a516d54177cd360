#pragma once
#include "ufrmbase.h"
#include <functional>

class QDialogButtonBox;
class QHBoxLayout;
class QLayout;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;

namespace vestra::db {
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBGrid;
}

namespace vestra {

// The frame every pick window shares: 确定 and 取消 in a button box
// (BtnOK "确 定(&Y)", BtnCancel "取 消(&C)"), the confirmation, and the
// search box that takes upper case only.
//
// Only 确定 confirms: 取消, Escape and closing by the frame all cancel.
// When the window closes, PickConfirmed (common/runtime.h) tells which,
// for pickers that report through PickResult; a window with its own result
// leaves PickConfirmed alone (reportsPick false) and asks isConfirmed().
class TfrmPicker : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmPicker(const QString &formName, QWidget *parent = nullptr, bool reportsPick = true);

    // Confirms and closes (a modal run returns Accepted).
    virtual void BtnOKClick();
    // Cancels and closes (Rejected).
    virtual void BtnCancelClick();
    bool isConfirmed() const { return m_confirmed; }

    QDialogButtonBox *ButtonBox = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    // Makes the box a search box: what is typed turns upper case (the cursor
    // stays), then edited runs, guarded like every handler.
    static void MakeUpperCaseSearch(QLineEdit *box, const std::function<void()> &edited);
    // The first row in which a field, tried in field order, shows a text
    // starting with the search text (ignoring case; check boxes are
    // skipped); -1 when none does.
    static int RowStartingWith(const db::DataSet &data, const QString &text);

protected:
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The parts of a list picker, made in the order the window builds them
    // (the order Tab follows):
    // the search box edtSearch (upper case only, with a clear button);
    QLineEdit *makeSearchBox(const QString &placeholder);
    // the list DBGrid1 over the source, a column per field (named by it, under
    // which its width is remembered), 90 wide; Enter in it runs ListEnter;
    widgets::DBGrid *makeList(db::DataSource *source, const QStringList &fields);
    // the category tree TreeView1.
    QTreeWidget *makeTree();
    // 查找 and the search box, at the end of a row.
    void addSearchBox(QHBoxLayout *row, QLineEdit *box);
    // A column of the tool row, the list and the buttons at the right.
    void addListColumn(QVBoxLayout *column, QLayout *tools, QWidget *list);
    // The window: the tree beside that column, the splitter at `sizes`.
    void layOutBesideTree(QTreeWidget *tree, QLayout *tools, QWidget *list, const QList<int> &sizes);
    // Enter in the list (a cell editor takes its own Enter): confirms.
    virtual void ListEnter();
    // Opens the product window on a product.
    static void ShowProduct(const QString &item);

private:
    QWidget *m_list = nullptr;
    bool m_reportsPick = true;
    bool m_confirmed = false;
};

} // namespace vestra
