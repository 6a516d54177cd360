/*
 * Builds the 菜单新增 dialog: two data-aware boxes bound to a new, unposted forminfo row in a
 * batch-locked data set, laid out above the picker's buttons. FormCreate opens the query and
 * appends that row before the first box gets focus. BtnOKClick posts what was typed and checks it.
 * On success it hands the data set back through PickResult, whose current record is the new row.
 */
#include "ufrmmenuadd.h"
#include "common/captions.h"
#include "common/codehelpers.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vestra {

Tfrmmenuadd::Tfrmmenuadd(QWidget *parent) : TfrmPicker(QStringLiteral("frmmenuadd"), parent)
{
    setWindowTitle(QStringLiteral("菜单新增"));
    BtnOK->setText(QStringLiteral("确定(&S)"));
    BtnCancel->setText(QStringLiteral("取消(&C)"));

    ADOQuery1 = new db::DataSet(DMPublic ? DMPublic->ADCNN : nullptr, this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ADOQuery1->setSql(QStringLiteral("select formno,name,funcno,menu_order from forminfo \norder by funcno,menu_order"));
    // The new row stays in the window: menu maintenance writes it.
    ADOQuery1->setLockMode(db::LockMode::Batch);
    DataSource1 = new db::DataSource(ADOQuery1, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));

    DBEdit1 = new widgets::DBTextEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setDataSource(DataSource1);
    DBEdit1->setDataField(QStringLiteral("formno"));
    DBEdit2 = new widgets::DBTextEdit(this);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setDataSource(DataSource1);
    DBEdit2->setDataField(QStringLiteral("name"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The buddy lets the label's shortcut key, set from LabelCaption in FormCreate, move focus to
    // its box.
    Label1->setBuddy(DBEdit1);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setBuddy(DBEdit2);

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(DBEdit1, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(DBEdit2, 1, 1);
    fields->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 8);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addWidget(ButtonBox);
    resize(280, 120);
}

void Tfrmmenuadd::FormCreate()
{
    ApplyQueryCaptions(*ADOQuery1);
    ADOQuery1->open();
    // The append has to follow the open: a closed data set has no row for the boxes to edit, and
    // the appended row is the one returned.
    ADOQuery1->append();
    for (QLabel *label : {Label1, Label2})
        label->setText(LabelCaption(label));
    TfrmPicker::FormCreate();
    // The size is fixed only after the base FormCreate, so it locks whatever size the form has by
    // then.
    setFixedSize(size());
    DBEdit1->setFocus();
}

void Tfrmmenuadd::BtnOKClick()
{
    // Posting first moves the typed text from the boxes into the row's fields, so the checks below
    // read what the user sees.
    if (ADOQuery1->isEditing())
        ADOQuery1->post();
    const db::Field *formNo = ADOQuery1->fieldByName(QStringLiteral("formno"));
    const db::Field *caption = ADOQuery1->fieldByName(QStringLiteral("name"));
    // After a refused check the row goes back into edit mode, so the user can correct the boxes
    // and press 确定 again.
    const auto reopen = [this] {
        if (!ADOQuery1->isEditing())
            ADOQuery1->edit();
    };
    // Input of blanks only counts as empty: "  " trims to nothing and is refused here.
    if (formNo->asString().trimmed().isEmpty() || caption->asString().trimmed().isEmpty()) {
        reopen();
        forms::ShowInfo(QStringLiteral("请输入窗体名称和窗体标题！"));
        return;
    }
    // CheckCode judges the trimmed form number; when it fails the dialog stays open and this
    // method shows nothing itself.
    if (!CheckCode(formNo->asString().trimmed())) {
        reopen();
        return;
    }
    // PickResult points at this dialog's own data set, so the caller has to read it before the
    // dialog is freed.
    TfrmPicker::BtnOKClick();
    PickResult = ADOQuery1;
}

} // namespace vestra

