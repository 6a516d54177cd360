/*
 * Configures the partner editor for customers (khcsflag "1", code khdh, deletes blocked by xsdzb)
 * and adds a checkbox that marks the shown customer as the shop's walk-in customer. The box
 * mirrors m_walkIn, which is read in FormCreate and rewritten on each change. It is refreshed on
 * every state or data change of MastDs. Ticking it or unticking it writes the setting only while a
 * saved row is browsed and the user holds the modify right.
 */
#include "ufrmkhda.h"
#include "common/shopsettings.h"
#include "common/userright.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include <QCheckBox>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace vestra {

Tfrmkhda::Tfrmkhda(QWidget *parent)
    : TfrmPartner(
          {
              .formNo = QStringLiteral("frmkhda"),
              .caption = QStringLiteral("客户档案"),
              .codeField = QStringLiteral("khdh"),
              .kindFlag = QStringLiteral("1"),
              .useTable = QStringLiteral("xsdzb"),
              .useTableCaption = QStringLiteral("销售单"),
          },
          parent)
{
    chkWalkIn = new QCheckBox(QStringLiteral("门市散客（新销售单默认的客户）"), contentArea());
    chkWalkIn->setObjectName(QStringLiteral("chkWalkIn"));
    // TfrmPartner lays out the fields at index 0 and the list at index 1 of a vertical layout, so
    // index 1 puts the box between them; with any other layout the box is not placed.
    if (auto *layout = qobject_cast<QVBoxLayout *>(contentArea()->layout()))
        layout->insertWidget(1, chkWalkIn);
    connect(chkWalkIn, &QCheckBox::clicked, this,
            [this](bool checked) { forms::runGuarded([this, checked] { walkInClicked(checked); }); });
    // A row move, an insert or an edit each change what the box must show, so both signals resync
    // it.
    connect(MastDs, &db::DataSource::stateChanged, this, [this] { showWalkIn(); });
    connect(MastDs, &db::DataSource::dataChanged, this, [this] { showWalkIn(); });
}

void Tfrmkhda::FormCreate()
{
    TfrmPartner::FormCreate();
    // Read once here, and then kept in step by walkInClicked instead of being read again on each
    // refresh.
    m_walkIn = WalkInCustomer();
    showWalkIn();
}

void Tfrmkhda::showWalkIn()
{
    // The box only means something for a saved row; while typing or on an empty list it shows
    // unticked.
    const bool browsing = MastData->isActive() && !MastData->isEditing() && !MastData->isEmpty();
    const QString code = browsing ? MastData->fieldByName(kind().codeField)->asString().trimmed() : QString();
    // Compared without case: a stored "a001" ticks the box for the customer "A001".
    chkWalkIn->setChecked(!code.isEmpty() && code.compare(m_walkIn, Qt::CaseInsensitive) == 0);
    const bool mayEdit = Rights && Rights->pedit;
    chkWalkIn->setEnabled(browsing && mayEdit);
    chkWalkIn->setToolTip(mayEdit ? QString() : QStringLiteral("没有“修改”权限，不能设置门市散客。"));
}

void Tfrmkhda::walkInClicked(bool checked)
{
    // The guard resyncs the box on every exit, so a click refused by the early return springs back
    // to the stored state.
    const auto show = qScopeGuard([this] { showWalkIn(); });
    if (!MastData->isActive() || MastData->isEditing() || MastData->isEmpty() || !Rights || !Rights->pedit)
        return;
    const QString code = MastData->fieldByName(kind().codeField)->asString().trimmed();
    if (checked) {
        SetWalkInCustomer(code);
        m_walkIn = code;
    } else if (code.compare(m_walkIn, Qt::CaseInsensitive) == 0) {
        SetWalkInCustomer(QString());
        m_walkIn.clear();
    }
}

} // namespace vestra
