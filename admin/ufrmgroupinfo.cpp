/*
 * Sets up the user-group window on top of TfrmSingle: both the master dataset and the search query
 * read groupinfo, and two upper-case edits and a read-only grid are bound to the master data
 * source. The number field can be edited only while a group is being inserted, which the dataset's
 * beforeInsert and beforeEdit handlers switch. The overrides hook into the base save and delete
 * flow: NewCode reshapes the proposed number, CheckBeforeSave validates a new number,
 * SaveInTransaction adds the group's rights rows, and BeforeDeleteRecord removes them.
 */
#include "ufrmgroupinfo.h"
#include "common/codehelpers.h"
#include "common/dbhelpers.h"
#include "common/userright.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace vestra {

namespace {

const QString GroupNoField = QStringLiteral("groupno");
// groupinfo.groupno is varchar(4).
constexpr int GroupNoWidth = 4;

} // namespace

Tfrmgroupinfo::Tfrmgroupinfo(QWidget *parent) : TfrmSingle(QStringLiteral("frmgroupinfo"), parent)
{
    setWindowTitle(QStringLiteral("用户组管理"));
    resize(663, 400);
    MastData->setSql(QStringLiteral("select groupno,groupname from groupinfo"));
    OrdQuery->setSql(QStringLiteral("select groupno,groupname from groupinfo"));
    OrdQuery->setFiltered(false);
    // The number is proposed on adding, fixed while modifying, and the key
    // the search locates by.
    KeyFieldName = GroupNoField;
    // Typed once, when the group is added; the editor follows the field as
    // the editing starts.
    MastData->beforeInsert.connect(this, [](db::DataSet &data) {
        // findField can return null, in which case the read-only switch is skipped.
        if (db::Field *number = data.findField(GroupNoField))
            number->setReadOnly(false);
    });
    MastData->beforeEdit.connect(this, [](db::DataSet &data) {
        if (db::Field *number = data.findField(GroupNoField))
            number->setReadOnly(true);
    });

    edtgroupno = new widgets::DBTextEdit(contentArea());
    edtgroupno->setObjectName(QStringLiteral("edtgroupno"));
    edtgroupno->setDataSource(MastDs);
    edtgroupno->setDataField(GroupNoField);
    // Both edits force upper case, so numbers and names are stored upper-cased however they were
    // typed.
    edtgroupno->setUpperCase(true);
    edtgroupno->setFixedWidth(100);
    edtgroupname = new widgets::DBTextEdit(contentArea());
    edtgroupname->setObjectName(QStringLiteral("edtgroupname"));
    edtgroupname->setDataSource(MastDs);
    edtgroupname->setDataField(QStringLiteral("groupname"));
    edtgroupname->setUpperCase(true);
    edtgroupname->setMinimumWidth(180);

    auto makeLabel = [this](const QString &name, QWidget *buddy) {
        auto *label = new QLabel(contentArea());
        label->setObjectName(name);
        label->setBuddy(buddy);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    lblgroupno = makeLabel(QStringLiteral("lblgroupno"), edtgroupno);
    lblgroupname = makeLabel(QStringLiteral("lblgroupname"), edtgroupname);

    DBGridEh1 = new widgets::DBGrid(contentArea());
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataSource(MastDs);
    // The grid only moves between rows; values are changed through the two edits above.
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->addColumn(GroupNoField)->setWidth(100);
    DBGridEh1->addColumn(QStringLiteral("groupname"))->setWidth(200);
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->addWidget(lblgroupno, 0, 0);
    fields->addWidget(edtgroupno, 0, 1);
    fields->addWidget(lblgroupname, 0, 2);
    fields->addWidget(edtgroupname, 0, 3);
    fields->setColumnStretch(3, 1);
    auto *layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(10);
    layout->addLayout(fields);
    layout->addWidget(DBGridEh1, 1);
}

void Tfrmgroupinfo::FormCreate()
{
    TfrmSingle::FormCreate();
    // Groups have no audit state.
    setToolButtonShown(BtnCheck, false);
    // The saved grid layout is applied after the base FormCreate, to the columns added in the
    // constructor.
    restoreGridLayout(DBGridEh1);
}

QString Tfrmgroupinfo::groupNo() const
{
    // Trimmed so that surrounding blanks never become part of the number that is checked or used
    // for rights rows.
    return MastData->fieldByName(GroupNoField)->asString().trimmed();
}

QString Tfrmgroupinfo::NewCode()
{
    // Reshapes the base proposal. A value that is not a number passes unchanged, "000001" becomes
    // "0001", and any other number is padded to four digits, e.g. "12" gives "0012", while "10000"
    // is five digits long and so gives an empty code.
    const QString next = TfrmSingle::NewCode();
    bool isNumber = false;
    const qulonglong value = next.toULongLong(&isNumber);
    if (!isNumber)
        return next;
    if (next == QLatin1String("000001"))
        return QStringLiteral("0001");
    const QString code = QString::number(value).rightJustified(GroupNoWidth, QLatin1Char('0'));
    // Past 9999 there is no number left to propose: the user types one.
    return code.length() > GroupNoWidth ? QString() : code;
}

void Tfrmgroupinfo::UpdateButtons(QObject *sender)
{
    TfrmSingle::UpdateButtons(sender);
    // The null check covers calls made before the grid exists; the grid is disabled while a record
    // is being added or changed, so the current row cannot move during the edit.
    if (DBGridEh1)
        DBGridEh1->setEnabled(!(MastData->isActive() && MastData->isEditing()));
}

void Tfrmgroupinfo::CheckBeforeSave()
{
    // Only new groups are checked, since an existing group's number is read-only.
    if (MastData->state() != db::DataSetState::Insert)
        return;
    // What is being typed counts (the save button takes no focus).
    Q_EMIT MastDs->updateData();
    const QString number = groupNo();
    if (number.isEmpty())
        throw forms::Refusal(QStringLiteral("组编号不能为空！"));
    // A failed CheckCode ends the save with db::Abort, which carries no text, rather than with a
    // Refusal.
    if (!CheckCode(number))
        throw db::Abort();
    // The table itself is queried, not just the rows the window has loaded.
    if (ExistsSql(QStringLiteral("select groupno from groupinfo where groupno=:group"), {{QStringLiteral("group"), number}}))
        throw forms::Refusal(QStringLiteral("组编号已存在，请输入其它组编号！"));
    // Rows already held under the number (an operator of that code) would
    // be read as the new group's, and the new rows would clash with them.
    if (HoldsRights(number))
        throw forms::Refusal(QStringLiteral("该编号已有权限记录，请输入其它组编号！"));
}

void Tfrmgroupinfo::SaveInTransaction()
{
    // Runs within the base save's transaction, and an edit of an existing group adds no rows.
    if (MastData->state() == db::DataSetState::Insert)
        AddGroupRights(groupNo());
}

void Tfrmgroupinfo::BeforeDeleteRecord()
{
    // Uses the current row's number, read before the base deletes that row.
    DeleteGroupRights(groupNo());
}

} // namespace vestra
