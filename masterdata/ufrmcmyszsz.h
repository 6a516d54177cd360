#pragma once
#include <functional>
#include "framework/ufrmbase.h"
#include "platform/db/dataset.h"
#include <QString>
#include <QStringList>

class QButtonGroup;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolBar;
class QToolButton;

namespace vestra::db {
class DataSource;
}
namespace vestra::widgets {
class DBTextEdit;
}

namespace vestra {

// The size and colour groups (颜色尺码组设置, frmCMYSZSZ): a group row of
// cmyszzb (code, name, remark, kind 1 size group / 2 colour group; a size
// group and a colour group may share a code) with its members in cmyszcb.
//
// The members are edited as two lists of names: 组成员内容 (the members) and
// 颜色或尺码源 (every size or every colour), with the transfer buttons
// < (selected source names to the members), > (back), << (the members become
// the whole source list) and >> (the source becomes the members list). Names
// and codes are turned into each other through the lookup module (first
// size or colour of that name). Nothing reaches the database before 保存,
// which writes the member rows and the group row in one transaction.
//
// Components: ToolBar1 with BtnFirst, BtnPrior, BtnNext, BtnLast, BtnAppend
// 新增, BtnEdit 修改, BtnDelete 删除, BtnSave 保存, btnCancel 取消, BtnExit 退出;
// edtzdh 组代号, edtzmc 组名称, edtbz 备注 (upper case), rgFlag 标识 with
// rbSize 尺码组 and rbColour 颜色组; lbMembers, lbSource and between them
// BtnAddAll <<, BtnAdd <, BtnRemove >, BtnRemoveAll >>. Datasets MastData
// (the groups, in code order) and DetailData (one group's members, batch).
class TfrmCMYSZSZ : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmCMYSZSZ(QWidget *parent = nullptr);
    ~TfrmCMYSZSZ() override;

    bool IsEditing() const { return MastData->isEditing(); }
    QStringList MemberNames() const;
    QStringList SourceNames() const;
    // The member codes a save stores for the members list: the first code
    // of each name in the lookup of the kind; a name without a size or
    // colour, or one that gives a code already taken, adds nothing.
    QStringList MemberCodes(const QString &kind) const;

    void BtnFirstClick();
    void BtnPriorClick();
    void BtnNextClick();
    void BtnLastClick();
    void BtnAppendClick();
    void BtnEditClick();
    void BtnDeleteClick();
    void BtnSaveClick();
    void btnCancelClick();
    void BtnAddClick();       // <
    void BtnRemoveClick();    // >
    void BtnAddAllClick();    // <<
    void BtnRemoveAllClick(); // >>
    // Chooses the kind of a group being added: the source list shows every
    // size or every colour, and the members start again empty.
    void rgFlagClick(const QString &kind);

    db::DataSet *MastData = nullptr;
    db::DataSource *MastDs = nullptr;
    db::DataSet *DetailData = nullptr;

    QToolBar *ToolBar1 = nullptr;
    QToolButton *BtnFirst = nullptr;
    QToolButton *BtnPrior = nullptr;
    QToolButton *BtnNext = nullptr;
    QToolButton *BtnLast = nullptr;
    QToolButton *BtnAppend = nullptr;
    QToolButton *BtnEdit = nullptr;
    QToolButton *BtnDelete = nullptr;
    QToolButton *BtnSave = nullptr;
    QToolButton *btnCancel = nullptr;
    QToolButton *BtnExit = nullptr;
    widgets::DBTextEdit *edtzdh = nullptr;
    widgets::DBTextEdit *edtzmc = nullptr;
    widgets::DBTextEdit *edtbz = nullptr;
    QGroupBox *rgFlag = nullptr;
    QRadioButton *rbSize = nullptr;
    QRadioButton *rbColour = nullptr;
    QListWidget *lbMembers = nullptr;
    QListWidget *lbSource = nullptr;
    QPushButton *BtnAddAll = nullptr;
    QPushButton *BtnAdd = nullptr;
    QPushButton *BtnRemove = nullptr;
    QPushButton *BtnRemoveAll = nullptr;

protected:
    void FormCreate() override;
    void FormCloseQuery(bool &canClose) override;

private:
    void buildToolBar();
    void buildContent();
    QToolButton *addToolButton(const QString &name, const QString &caption, const QString &icon,
                               std::function<void()> handler);
    QPushButton *addTransferButton(const QString &name, const QString &caption, void (TfrmCMYSZSZ::*handler)());
    void updateButtons();
    void showKind();
    QString currentKind() const;
    QString currentCode() const;
    void loadLists();
    void fillSource(const QString &kind);
    void openMembers(const QString &code, const QString &kind);
    void refreshLookups() const;
    bool groupExists(const QString &code, const QString &kind) const;
    void storeMembers(const QString &code, const QString &kind);
    void leaveEditing();

    QButtonGroup *m_kinds = nullptr;
    db::Bookmark m_savedBookmark;
};

} // namespace vestra
