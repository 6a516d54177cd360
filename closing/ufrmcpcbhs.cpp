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
    ADOCBHSLS = History;
    ADOCBHSLS->setObjectName(QStringLiteral("ADOCBHSLS"));
    edtcbhsf = new QLineEdit(this);
    edtcbhsf->setObjectName(QStringLiteral("edtcbhsf"));
    edtcbhsf->setReadOnly(true);
    periodLayout()->insertRow(1, QStringLiteral("成本核算法:"), edtcbhsf);
    BtnCBHS->setText(QStringLiteral("开始成本核算"));
    BtnDelete->setText(QStringLiteral("删除成本核算"));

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
    const struct {
        const char *field;
        const char16_t *title;
        int width;
    } columns[] = {{"ny", u"年月", 60}, {"ksrq", u"开始日期", 90}, {"jsrq", u"结束日期", 90},
                   {"hsff", u"成本核算法", 110}, {"bz", u"备注", 208}};
    for (const auto &c : columns) {
        widgets::DBGridColumn *column = DBGridEh1->addColumn(QLatin1String(c.field));
        column->setCaption(QString::fromUtf16(c.title));
        column->setWidth(c.width);
        if (QLatin1String(c.field) == QLatin1String("hsff"))
            column->setLookup(HsffList, QStringLiteral("key"), QStringLiteral("name"));
        else if (c.field[1] == 's' && c.field[2] == 'r')
            column->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    connect(BtnCBHS, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnCBHSClick(); }, BtnCBHS->text()); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnDeleteClick(); }, BtnDelete->text()); });
}

Tfrmcpcbhs::~Tfrmcpcbhs() = default;

void Tfrmcpcbhs::FormCreate()
{
    edtcbhsf->setText(QStringLiteral("移动加权平均法"));
    MonthEndForm::FormCreate();
    showPeriod(nextPeriod(SharedConnection()));
    enableButtons();
}

MonthPeriod Tfrmcpcbhs::nextPeriod(db::Connection &connection)
{
    return MonthCosting(connection).nextPeriod();
}

void Tfrmcpcbhs::BtnCBHSClick()
{
    requireEditRight();
    if (isRunning())
        return;
    const MonthPeriod p = period();
    if (!p.isValid())
        throw forms::Refusal(MissingStartDateMessage());
    if (!confirmUnfinishedMonth(p, QStringLiteral("成本核算")))
        return;
    const QString note = MemoBZ->text();
    startRun([p, note](db::Connection &connection, RunControl &control) { MonthCosting(connection).run(p, note, control); },
             [this, p](std::exception_ptr error) {
                 openHistory();
                 showPeriod(nextPeriod(SharedConnection()));
                 if (runSucceeded(error, p.ny))
                     setStatus(QStringLiteral("年月%1成本核算完成。").arg(p.ny));
                 else
                     setStatus(QString());
             });
}

void Tfrmcpcbhs::BtnDeleteClick()
{
    requireEditRight();
    if (History->isEmpty() || isRunning())
        return;
    const QString ny = selectedNy();
    MonthCosting costing(SharedConnection());
    try {
        costing.checkDeletable(ny);
    } catch (const MonthEndError &e) {
        throw forms::Refusal(e.message());
    }
    if (!forms::confirm(QStringLiteral("确实要删除年月：") + QuotedStr(ny) + QStringLiteral("数据")))
        return;
    MonthPeriod deleted;
    try {
        deleted = costing.deleteCosting(ny);
    } catch (const MonthEndError &e) {
        throw forms::Refusal(e.message());
    }
    forms::ShowInfo(QStringLiteral("删除成本核算与分摊历史记录成功！"));
    openHistory();
    showPeriod(MonthPeriod::starting(deleted.start));
    enableButtons();
}

} // namespace vestra
