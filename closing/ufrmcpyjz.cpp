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
    ADOCKYJLS = History;
    ADOCKYJLS->setObjectName(QStringLiteral("ADOCKYJLS"));
    BtnCBHS->setText(QStringLiteral("开始当前月结帐"));
    BtnDelete->setText(QStringLiteral("删除当前月结帐"));
    const struct {
        const char *field;
        const char16_t *title;
        int width;
    } columns[] = {{"ny", u"年月", 60}, {"ksrq", u"开始日期", 90}, {"jsrq", u"结束日期", 90}, {"bz", u"备注", 240}};
    for (const auto &c : columns) {
        widgets::DBGridColumn *column = DBGridEh1->addColumn(QLatin1String(c.field));
        column->setCaption(QString::fromUtf16(c.title));
        column->setWidth(c.width);
        if (c.field[1] == 's' && c.field[2] == 'r')
            column->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    connect(BtnCBHS, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnCBHSClick(); }, BtnCBHS->text()); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnDeleteClick(); }, BtnDelete->text()); });
}

TfrmCPYJZ::~TfrmCPYJZ() = default;

void TfrmCPYJZ::FormCreate()
{
    MonthEndForm::FormCreate();
    // With no closing yet the chain starts at the system start date.
    showPeriod(nextPeriod(SharedConnection()));
    enableButtons();
}

MonthPeriod TfrmCPYJZ::nextPeriod(db::Connection &connection)
{
    return MonthClosing(connection).nextPeriod();
}

void TfrmCPYJZ::BtnCBHSClick()
{
    requireEditRight();
    if (isRunning())
        return;
    const MonthPeriod p = period();
    if (!p.isValid())
        throw forms::Refusal(MissingStartDateMessage());
    if (!confirmUnfinishedMonth(p, QStringLiteral("月结帐")))
        return;
    const QString note = MemoBZ->text();
    startRun([p, note](db::Connection &connection, RunControl &control) { MonthClosing(connection).run(p, note, control); },
             [this, p](std::exception_ptr error) {
                 // Whatever the outcome, both buttons are enabled again.
                 openHistory();
                 showPeriod(nextPeriod(SharedConnection()));
                 if (runSucceeded(error, p.ny))
                     setStatus(QStringLiteral("年月%1月结完成。").arg(p.ny));
                 else
                     setStatus(QString());
             });
}

void TfrmCPYJZ::BtnDeleteClick()
{
    requireEditRight();
    if (History->isEmpty() || isRunning())
        return;
    const QString ny = selectedNy();
    MonthClosing closing(SharedConnection());
    try {
        closing.checkDeletable(ny);
    } catch (const MonthEndError &e) {
        throw forms::Refusal(e.message());
    }
    if (!forms::confirm(QStringLiteral("确实要删除年月：") + ny + QStringLiteral("存数月结数据？")))
        return;
    setStatus(QStringLiteral("系统正在删除%1月结数据,请稍候......").arg(ny));
    try {
        closing.deleteClosing(ny);
    } catch (const MonthEndError &e) {
        setStatus(QString());
        throw forms::Refusal(e.message());
    }
    setStatus(QString());
    openHistory();
    showPeriod(nextPeriod(SharedConnection()));
    enableButtons();
}

} // namespace vestra
