/*
 * Inventory month-end closing window: it gives the MonthEndForm base this closing's captions,
 * history columns and hooks, and each hook hands the work to MonthClosing on a connection. The
 * base gets the month to close from nextPeriod and runs the job that runOf builds. Deletion goes
 * through checkDeletable, deleteQuestion and deleteRun, and deleteRun returns the period that
 * follows.
 */
#include "ufrmcpyjz.h"
#include "common/dbhelpers.h"
#include "monthclosing.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"

#include <QLineEdit>
#include <QPushButton>

namespace vestra {

TfrmCPYJZ::TfrmCPYJZ(QWidget *parent) : MonthEndForm(QStringLiteral("frmCPYJZ"), QStringLiteral("ckyjls"), parent)
{
    setWindowTitle(QStringLiteral("存货月结帐"));
    // History is the base's own history dataset, so ADOCKYJLS is a second name for that object and
    // not a separate dataset.
    ADOCKYJLS = History;
    ADOCKYJLS->setObjectName(QStringLiteral("ADOCKYJLS"));
    setupRun({QStringLiteral("开始当前月结帐"), QStringLiteral("删除当前月结帐"), QStringLiteral("月结帐"),
              QStringLiteral("年月%1月结完成。")},
             {{"ny", u"年月", 60}, {"ksrq", u"开始日期", 90}, {"jsrq", u"结束日期", 90}, {"bz", u"备注", 240}});
}

TfrmCPYJZ::~TfrmCPYJZ() = default;

MonthPeriod TfrmCPYJZ::nextPeriod(db::Connection &connection)
{
    return MonthClosing(connection).nextPeriod();
}

MonthEndForm::Job TfrmCPYJZ::runOf(const MonthPeriod &period, const QString &note) const
{
    // The job captures period and note by value. It holds no reference to this window and works on
    // whatever connection it is handed.
    return [period, note](db::Connection &connection, RunControl &control) {
        MonthClosing(connection).run(period, note, control);
    };
}

void TfrmCPYJZ::checkDeletable(const QString &ny)
{
    MonthClosing(SharedConnection()).checkDeletable(ny);
}

QString TfrmCPYJZ::deleteQuestion(const QString &ny) const
{
    return QStringLiteral("确实要删除年月：") + ny + QStringLiteral("存数月结数据？");
}

MonthPeriod TfrmCPYJZ::deleteRun(const QString &ny)
{
    setStatus(QStringLiteral("系统正在删除%1月结数据,请稍候......").arg(ny));
    try {
        MonthClosing(SharedConnection()).deleteClosing(ny);
    } catch (const MonthEndError &e) {
        // The status is cleared before the refusal is rethrown, so the deleting message does not
        // stay on screen after a refused deletion.
        setStatus(QString());
        throw forms::Refusal(e.message());
    }
    setStatus(QString());
    return nextPeriod(SharedConnection());
}

} // namespace vestra
