/*
 * Runs and deletes month costings through MonthCosting on top of MonthEndForm, whose history reads
 * the cbhsls table. The form supplies the next period, a job that costs it, the delete check and
 * question, and the delete itself; the base form decides when each is called.
 */
#include "ufrmcpcbhs.h"
#include "common/dbhelpers.h"
#include "monthcosting.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace vestra {

using db::QuotedStr;

Tfrmcpcbhs::Tfrmcpcbhs(QWidget *parent) : MonthEndForm(QStringLiteral("frmcpcbhs"), QStringLiteral("cbhsls"), parent)
{
    setWindowTitle(QStringLiteral("成本核算与分摊"));
    // ADOCBHSLS is another name for the base form's History dataset, not a second query.
    ADOCBHSLS = History;
    ADOCBHSLS->setObjectName(QStringLiteral("ADOCBHSLS"));
    edtcbhsf = new QLineEdit(this);
    edtcbhsf->setObjectName(QStringLiteral("edtcbhsf"));
    edtcbhsf->setReadOnly(true);
    periodLayout()->insertRow(1, QStringLiteral("成本核算法:"), edtcbhsf);

    // The method's key list: only "3" has a calculation, the others a name.
    HsffList = new db::DataSet(nullptr, this);
    HsffList->setObjectName(QStringLiteral("HsffList"));
    HsffList->addField(QStringLiteral("key"), db::FieldType::String, 1);
    HsffList->addField(QStringLiteral("name"), db::FieldType::String, 20);
    HsffList->createDataSet();
    const char16_t *names[] = {u"先进先出法", u"后进先出法", u"移动加权平均法", u""};
    for (int i = 0; i < 4; ++i) {
        HsffList->append();
        HsffList->fieldByName(QStringLiteral("key"))->setAsString(QString::number(i + 1));
        HsffList->fieldByName(QStringLiteral("name"))->setAsString(QString::fromUtf16(names[i]));
        HsffList->post();
    }
    setupRun({QStringLiteral("开始成本核算"), QStringLiteral("删除成本核算"), QStringLiteral("成本核算"),
              QStringLiteral("年月%1成本核算完成。")},
             {{"ny", u"年月", 60}, {"ksrq", u"开始日期", 90}, {"jsrq", u"结束日期", 90}, {"hsff", u"成本核算法", 110},
              {"bz", u"备注", 208}});
    DBGridEh1->columnByField(QStringLiteral("hsff"))->setLookup(HsffList, QStringLiteral("key"), QStringLiteral("name"));
}

Tfrmcpcbhs::~Tfrmcpcbhs() = default;

void Tfrmcpcbhs::FormCreate()
{
    edtcbhsf->setText(QStringLiteral("移动加权平均法"));
    MonthEndForm::FormCreate();
}

MonthPeriod Tfrmcpcbhs::nextPeriod(db::Connection &connection)
{
    return MonthCosting(connection).nextPeriod();
}

MonthEndForm::Job Tfrmcpcbhs::runOf(const MonthPeriod &period, const QString &note) const
{
    // Period and note are captured by value, so the job keeps them whatever the form does later,
    // and it uses the connection and control it is handed.
    return [period, note](db::Connection &connection, RunControl &control) {
        MonthCosting(connection).run(period, note, control);
    };
}

void Tfrmcpcbhs::checkDeletable(const QString &ny)
{
    MonthCosting(SharedConnection()).checkDeletable(ny);
}

QString Tfrmcpcbhs::deleteQuestion(const QString &ny) const
{
    return QStringLiteral("确实要删除年月：") + QuotedStr(ny) + QStringLiteral("数据");
}

MonthPeriod Tfrmcpcbhs::deleteRun(const QString &ny)
{
    MonthPeriod deleted;
    try {
        deleted = MonthCosting(SharedConnection()).deleteCosting(ny);
    } catch (const MonthEndError &e) {
        throw forms::Refusal(e.message());
    }
    forms::ShowInfo(QStringLiteral("删除成本核算与分摊历史记录成功！"));
    // The returned period starts where the deleted costing started.
    return MonthPeriod::starting(deleted.start);
}

} // namespace vestra
