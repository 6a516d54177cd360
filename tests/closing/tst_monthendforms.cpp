// The costing (成本核算与分摊) and closing (存货月结帐) windows, opened from
// the menu's form numbers, worked as a shop's user would: two months costed
// and closed, the second deleted and redone, the refusals on the way.
#include "closing/monthend.h"
#include "closing/ufrmcpcbhs.h"
#include "closing/ufrmcpyjz.h"
#include "documents/ufrmxsd.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/exactdecimal.h"
#include "platform/widgets/dbgrid.h"
#include "platform/widgets/datasetmodel.h"
#include "tests/support/appfixture.h"

#include <QDateEdit>
#include <QStandardPaths>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QScopeGuard>
#include <QTest>

using namespace vestra;
using db::ExactDecimal;
using forms::Answer;

namespace {

// Runs a setup statement and ignores its result set; the tests read data back through decimal or
// monthRows instead.
void exec(db::Connection &c, const QString &sql) { c.exec(sql); }

// Returns the first column of the first row as ExactDecimal text, so a cost compares as "15" or
// "15.6". When there is no row or the value is null it returns the text NULL, which lets the
// cancel test check that S1's cbj was never written.
QString decimal(db::Connection &c, const QString &sql)
{
    QSqlQuery q = c.exec(sql);
    if (!q.next() || q.value(0).isNull())
        return QStringLiteral("NULL");
    return ExactDecimal::fromVariant(q.value(0)).toString();
}

// kind: R receipt, S sale, T transfer (W1 to W2), A adjustment; one line of AVG.
void document(db::Connection &c, char kind, const QString &dh, const QString &date, const QString &sl, const QString &je)
{
    // Every document is dated at 09:00 on its day. The date goes into the SQL as a quoted literal.
    const QString d = QStringLiteral("'") + date + QStringLiteral(" 09:00:00'");
    // Builds the single detail row as number, xh 1, item AVG, cmdh '01', ysdh '01', then sl and je
    // unquoted as numbers. For example, R1 gives ('R1',1,'AVG','01','01',10,100).
    const QString line = QStringLiteral("('%1',1,'AVG','01','01',%2,%3)").arg(dh, sl, je);
    // The switch has no default, so an unknown kind letter inserts nothing.
    switch (kind) {
    case 'R':
        exec(c, QStringLiteral("insert into rkdzb (rkdh,ckdh,djrq,checkflag) values ('%1','W1',%2,'2')").arg(dh, d));
        exec(c, QStringLiteral("insert into rkdcb (rkdh,xh,item,cmdh,ysdh,sl,je) values ") + line);
        break;
    case 'S':
        exec(c, QStringLiteral("insert into xsdzb (xsdh,ckdh,djrq,checkflag) values ('%1','W1',%2,'2')").arg(dh, d));
        exec(c, QStringLiteral("insert into xsdcb (xsdh,xh,item,cmdh,ysdh,sl,je) values ") + line);
        break;
    case 'T':
        // The transfer header names W1 in ckdh1 and W2 in ckdh2. The closing rows later show T1's
        // cost leaving W1 and arriving in W2.
        exec(c, QStringLiteral("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,checkflag) values ('%1','W1','W2',%2,'2')").arg(dh, d));
        exec(c, QStringLiteral("insert into dbdcb (dbdh,xh,item,cmdh,ysdh,sl,je) values ") + line);
        break;
    case 'A':
        // Adjustments are inserted with checkflag '1', unlike the other kinds, which get '2'. The
        // opening-stock test raises A1 to '2' before it counts A1 in the stock.
        exec(c, QStringLiteral("insert into pdtzzb (tzdh,ckdh,djrq,checkflag) values ('%1','W1',%2,'1')").arg(dh, d));
        exec(c, QStringLiteral("insert into pdtzcb (tzdh,xh,item,cmdh,ysdh,sl,je) values ") + line);
        break;
    }
}

// Seeds two warehouses and one item, AVG, at archive price 1, with zero stock rows in both
// warehouses. It then adds the six January documents in date order. The inserts go straight to the
// tables and never touch cpkc's counts.
void shop(db::Connection &c)
{
    exec(c, QStringLiteral("insert into ck (dh,mc,flag) values ('W1','总仓',1)"));
    exec(c, QStringLiteral("insert into ck (dh,mc,flag) values ('W2','门店',1)"));
    exec(c, QStringLiteral("insert into cpda (item,pm,cbj,flag) values ('AVG','男式衬衫',1,1)"));
    // One cpkc row per warehouse, with both counts at zero. costedMonthRefusesDocuments relies on
    // W1's cksl still reading 0 after these documents exist.
    for (const char *w : {"W1", "W2"})
        exec(c, QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('%1','AVG','01','01',0,0)")
                    .arg(QLatin1String(w)));
    // January: receive 10 for 100 and 10 for 200, sell 5 between them and
    // 5 after, move 4 to the shop, adjust 2 up for 30.
    document(c, 'R', QStringLiteral("R1"), QStringLiteral("2026-01-05"), QStringLiteral("10"), QStringLiteral("100"));
    document(c, 'S', QStringLiteral("S1"), QStringLiteral("2026-01-10"), QStringLiteral("5"), QStringLiteral("150"));
    // The transfer carries je 0. The costing run fills its cbj, which the test later checks as 15.
    document(c, 'T', QStringLiteral("T1"), QStringLiteral("2026-01-12"), QStringLiteral("4"), QStringLiteral("0"));
    document(c, 'R', QStringLiteral("R2"), QStringLiteral("2026-01-15"), QStringLiteral("10"), QStringLiteral("200"));
    document(c, 'A', QStringLiteral("A1"), QStringLiteral("2026-01-18"), QStringLiteral("2"), QStringLiteral("30"));
    document(c, 'S', QStringLiteral("S2"), QStringLiteral("2026-01-20"), QStringLiteral("5"), QStringLiteral("150"));
}

// Polls every 20 ms for up to 60 seconds while the form reports a run in progress. It then
// processes pending events so that the messages and status text from the end of the run arrive
// before the assertions. It returns false on timeout, so a hung run fails the QVERIFY instead of
// blocking the suite.
bool waitForRun(MonthEndForm *form)
{
    QElapsedTimer clock;
    clock.start();
    while (form->isRunning() && clock.elapsed() < 60000)
        QTest::qWait(20);
    test::AppFixture::processEvents();
    return !form->isRunning();
}

// Lists the ny value of each History row in the dataset's current row order, trimmed. Tests
// compare this list to check both the content of the history and its sort.
QStringList historyNy(MonthEndForm *form)
{
    QStringList out;
    db::DataSet *h = form->History;
    for (int row = 0; row < h->recordCount(); ++row)
        out.append(h->value(row, h->fieldByName(QStringLiteral("ny"))->index()).toString().trimmed());
    return out;
}

// Gives one string per warehouse of cpykc for month ny, ordered by ckdh. Each string is ckdh
// followed by nine pipe-separated decimals. For example, W1|0|0|20|150|30|60|0|8|120 is nothing at
// opening, 20 received, 150 sales cost, 30 adjusted up, 60 transferred out, none in, and 8 for 120
// at the end.
QStringList monthRows(db::Connection &c, const QString &ny)
{
    QStringList out;
    QSqlQuery q = c.exec(QStringLiteral("select ckdh,qckcsl,qckcje,bqrksl,bqxscbje,bqtzzjje,bqdbckje,bqdbrkje,qmkcsl,qmkcje "
                                        "from cpykc where ny='%1' order by ckdh").arg(ny));
    while (q.next()) {
        QStringList cells{q.value(0).toString()};
        // Each numeric cell passes through ExactDecimal text, so one expected string such as 158.4
        // holds for every backend row.
        for (int i = 1; i < 10; ++i)
            cells.append(ExactDecimal::fromVariant(q.value(i)).toString());
        out.append(cells.join(QLatin1Char('|')));
    }
    return out;
}

} // namespace

// Each slot whose _data calls test::addBackendRows runs once per backend row. Every test builds
// its own AppFixture, so no data carries from one test to the next.
class TestMonthEndForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt's test mode sends anything the application writes through QStandardPaths to test
    // locations.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void twoMonthsThroughTheWindows_data() { test::addBackendRows(); }
    void twoMonthsThroughTheWindows();
    void noStartDateNoRun_data() { test::addBackendRows(); }
    void noStartDateNoRun();
    void cancelRollsBackAndOneRunAtATime_data() { test::addBackendRows(); }
    void cancelRollsBackAndOneRunAtATime();
    // This data function is written out below because it adds a start-date column beside the
    // backend.
    void chainFromMonthEnd_data();
    void chainFromMonthEnd();
    void openingStockAndUnfinishedMonth_data() { test::addBackendRows(); }
    void openingStockAndUnfinishedMonth();
    void costedMonthRefusesDocuments_data() { test::addBackendRows(); }
    void costedMonthRefusesDocuments();
};

// Walks January and February through the costing and closing windows. It then deletes February,
// redoes it, and checks each refusal along the way.
void TestMonthEndForms::twoMonthsThroughTheWindows()
{
    QFETCH(QString, backend);
    test::AppFixture app(backend);
    db::Connection &c = app.connection();
    // A start date of 2026-01-01 gives the costing window its first period: from 01-01 to 02-01.
    WriteSystemStartDate(c, QDate(2026, 1, 1));
    shop(c);

    auto *costing = qobject_cast<Tfrmcpcbhs *>(app.openForm(QStringLiteral("frmcpcbhs")));
    QVERIFY(costing);
    // QVERIFY2 prints any message raised while the form was opening.
    QVERIFY2(app.messages().texts().isEmpty(), qPrintable(app.messages().texts().join(QLatin1Char('\n'))));
    QCOMPARE(costing->windowTitle(), QStringLiteral("成本核算与分摊"));
    QCOMPARE(costing->edtcbhsf->text(), QStringLiteral("移动加权平均法"));
    QCOMPARE(costing->DateTimeKS->date(), QDate(2026, 1, 1));
    QCOMPARE(costing->DateTimeJS->date(), QDate(2026, 2, 1));
    // The period start cannot be edited. Delete stays disabled until there is a history row to
    // delete.
    QVERIFY(!costing->DateTimeKS->isEnabled());
    QVERIFY(!costing->BtnDelete->isEnabled());
    costing->MemoBZ->setText(QStringLiteral("一月成本"));
    // clickButton returns false for a disabled button, as the cancel test shows, so this also
    // checks that the run button was enabled.
    QVERIFY(app.clickButton(costing, QStringLiteral("BtnCBHS")));
    QVERIFY(waitForRun(costing));
    QCOMPARE(app.messages().texts(), QStringList());
    QCOMPARE(costing->StuBar->currentMessage(), QStringLiteral("年月202601成本核算完成。"));
    // S1 takes the average with the 01-15 receipt (15), S2 the same; the transfer 15.
    QCOMPARE(decimal(c, QStringLiteral("select cbj from xsdcb where xsdh='S1'")), QStringLiteral("15"));
    QCOMPARE(decimal(c, QStringLiteral("select cbj from xsdcb where xsdh='S2'")), QStringLiteral("15"));
    // (100+200)/20 = 15, so T1 moves 4 × 15 = 60 out of W1. That 60 appears in both warehouses'
    // closing rows.
    QCOMPARE(decimal(c, QStringLiteral("select cbj from dbdcb where dbdh='T1'")), QStringLiteral("15"));
    QCOMPARE(historyNy(costing), QStringList{QStringLiteral("202601")});
    // Column 3 of the history grid shows the costing method recorded for the run.
    QCOMPARE(costing->DBGridEh1->dataModel()->data(costing->DBGridEh1->dataModel()->index(0, 3)).toString(),
             QStringLiteral("移动加权平均法"));
    // After a run, the period start moves to the first day of the next month, and delete becomes
    // available.
    QCOMPARE(costing->DateTimeKS->date(), QDate(2026, 2, 1));
    QVERIFY(costing->BtnDelete->isEnabled());

    // The closing window opens beside the costing window, which stays open and is used again for
    // February.
    auto *closing = qobject_cast<TfrmCPYJZ *>(app.openForm(QStringLiteral("frmCPYJZ")));
    QVERIFY(closing);
    QCOMPARE(closing->DateTimeKS->date(), QDate(2026, 1, 1)); // the system start date
    QVERIFY(!closing->BtnDelete->isEnabled());
    QVERIFY(app.clickButton(closing, QStringLiteral("BtnCBHS")));
    QVERIFY(waitForRun(closing));
    // W2's row takes only T1: 60 in, ending 4 for 60. The empty message list shows the closing
    // asked nothing; compare the pinned-clock test, where an unfinished month draws a question.
    QCOMPARE(app.messages().texts(), QStringList());
    // W1: 20 received for 300, 10 sold at 15, 4 out at 15, 2 up for 30: 8 for 120.
    QCOMPARE(monthRows(c, QStringLiteral("202601")),
             (QStringList{QStringLiteral("W1|0|0|20|150|30|60|0|8|120"), QStringLiteral("W2|0|0|0|0|0|0|60|4|60")}));
    QCOMPARE(closing->DateTimeKS->date(), QDate(2026, 2, 1));
    QVERIFY(closing->BtnDelete->isEnabled());

    // February: closing before costing is refused, and both buttons work again.
    document(c, 'R', QStringLiteral("R3"), QStringLiteral("2026-02-10"), QStringLiteral("8"), QStringLiteral("132"));
    document(c, 'S', QStringLiteral("S3"), QStringLiteral("2026-02-12"), QStringLiteral("6"), QStringLiteral("180"));
    // The closing run ends with the refusal, and both buttons are enabled again afterwards.
    QVERIFY(app.clickButton(closing, QStringLiteral("BtnCBHS")));
    QVERIFY(waitForRun(closing));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("年月:202602成本核算数据没有全部核算完成！")});
    QVERIFY(closing->BtnCBHS->isEnabled());
    QVERIFY(closing->BtnDelete->isEnabled());
    // Messages are cleared so each later comparison sees only the texts raised since.
    app.messages().clear();

    // The same costing window is reused; its period already points at February.
    QVERIFY(app.clickButton(costing, QStringLiteral("BtnCBHS")));
    QVERIFY(waitForRun(costing));
    // Opening 12 for 180 (15), receipt 8 for 132: (132+12×15)/20 = 15.6.
    QCOMPARE(decimal(c, QStringLiteral("select cbj from xsdcb where xsdh='S3'")), QStringLiteral("15.6"));
    QVERIFY(app.clickButton(closing, QStringLiteral("BtnCBHS")));
    QVERIFY(waitForRun(closing));
    QCOMPARE(app.messages().texts(), QStringList());
    // W1 opens with 8 for 120 and receives 8 for 132. S3 costs 6 × 15.6 = 93.6, so W1 ends with
    // 120 + 132 − 93.6 = 158.4. W2 carries its 4 for 60 unchanged. The result is kept to compare
    // with the redo.
    const QStringList february = monthRows(c, QStringLiteral("202602"));
    QCOMPARE(february, (QStringList{QStringLiteral("W1|8|120|8|93.6|0|0|0|10|158.4"),
                                    QStringLiteral("W2|4|60|0|0|0|0|0|4|60")}));
    // The history lists the newest month first.
    QCOMPARE(historyNy(closing), (QStringList{QStringLiteral("202602"), QStringLiteral("202601")}));

    // The costing of a closed month cannot be deleted.
    costing->History->first();
    QVERIFY(app.clickButton(costing, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("年月：202602仓库月结没有删除！")});
    app.messages().clear();
    // Only the latest closing can be deleted.
    closing->History->last();
    QVERIFY(app.clickButton(closing, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("必需从最近一次月结开始删除！")});
    app.messages().clear();
    // The question answered No deletes nothing; Yes deletes February.
    closing->History->first();
    QVERIFY(app.clickButton(closing, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("确实要删除年月：202602存数月结数据？")});
    QCOMPARE(monthRows(c, QStringLiteral("202602")).size(), 2);
    app.messages().clear();
    // The answer is queued before the click so the delete question receives it.
    app.messages().answer(Answer::Yes);
    QVERIFY(app.clickButton(closing, QStringLiteral("BtnDelete")));
    QVERIFY(monthRows(c, QStringLiteral("202602")).isEmpty());
    // Deleting February's closing puts the closing window's period start back to 02-01.
    QCOMPARE(closing->DateTimeKS->date(), QDate(2026, 2, 1));
    app.messages().clear();
    costing->History->first();
    app.messages().answer(Answer::Yes);
    // With Yes queued, the costing delete shows the question and then a success message. Its
    // period returns to 02-01 through 03-01.
    QVERIFY(app.clickButton(costing, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().texts(), (QStringList{QStringLiteral("确实要删除年月：'202602'数据"),
                                                  QStringLiteral("删除成本核算与分摊历史记录成功！")}));
    QCOMPARE(costing->DateTimeKS->date(), QDate(2026, 2, 1));
    QCOMPARE(costing->DateTimeJS->date(), QDate(2026, 3, 1));
    app.messages().clear();

    // Redone: the same rows.
    QVERIFY(app.clickButton(costing, QStringLiteral("BtnCBHS")));
    QVERIFY(waitForRun(costing));
    QVERIFY(app.clickButton(closing, QStringLiteral("BtnCBHS")));
    QVERIFY(waitForRun(closing));
    QCOMPARE(app.messages().texts(), QStringList());
    QCOMPARE(monthRows(c, QStringLiteral("202602")), february);

    // The first column's title cycles the history's sort.
    QCOMPARE(closing->historySort(), 0);
    closing->DBGridEh1SortMarkingChanged();
    QCOMPARE(historyNy(closing), (QStringList{QStringLiteral("202602"), QStringLiteral("202601")}));
    closing->DBGridEh1SortMarkingChanged();
    QCOMPARE(historyNy(closing), (QStringList{QStringLiteral("202601"), QStringLiteral("202602")}));
    closing->DBGridEh1SortMarkingChanged();
    QCOMPARE(closing->historySort(), 0);
}

// With no system start date, both windows show empty period dates. The run button is clickable but
// starts no run and raises a single message.
void TestMonthEndForms::noStartDateNoRun()
{
    QFETCH(QString, backend);
    test::AppFixture app(backend);
    for (const QString &formNo : {QStringLiteral("frmcpcbhs"), QStringLiteral("frmCPYJZ")}) {
        // Both form numbers cast to the shared MonthEndForm base, so one loop checks them alike.
        auto *form = qobject_cast<MonthEndForm *>(app.openForm(formNo));
        QVERIFY(form);
        QCOMPARE(form->DateTimeKS->text().trimmed(), QString()); // no period to show
        QCOMPARE(form->DateTimeJS->text().trimmed(), QString());
        QVERIFY(app.clickButton(form, QStringLiteral("BtnCBHS")));
        QVERIFY(!form->isRunning());
        QCOMPARE(app.messages().texts().size(), 1);
        QVERIFY(app.messages().texts().first().startsWith(QStringLiteral("系统启用日期没有设置")));
        app.messages().clear();
    }
}

// 取消 rolls the whole run back; while a run goes, the run button is disabled.
void TestMonthEndForms::cancelRollsBackAndOneRunAtATime()
{
    QFETCH(QString, backend);
    test::AppFixture app(backend);
    db::Connection &c = app.connection();
    WriteSystemStartDate(c, QDate(2026, 1, 1));
    shop(c);
    auto *costing = qobject_cast<Tfrmcpcbhs *>(app.openForm(QStringLiteral("frmcpcbhs")));
    QVERIFY(app.clickButton(costing, QStringLiteral("BtnCBHS")));
    // The run is still going after clickButton returns, which is what lets this test press cancel
    // mid-run.
    QVERIFY(costing->isRunning());
    // While a run is going, run and delete are disabled, so clickButton returns false for both.
    QVERIFY(!app.clickButton(costing, QStringLiteral("BtnCBHS")));
    QVERIFY(!app.clickButton(costing, QStringLiteral("BtnDelete")));
    QVERIFY(app.clickButton(costing, QStringLiteral("BtnCancel")));
    QVERIFY(waitForRun(costing));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("已取消，年月202601的数据未作任何修改。")});
    // Neither cbhsls rows nor S1's cost remain after the cancel. decimal turns the null cbj into
    // NULL.
    QCOMPARE(decimal(c, QStringLiteral("select count(*) from cbhsls")), QStringLiteral("0"));
    QCOMPARE(decimal(c, QStringLiteral("select cbj from xsdcb where xsdh='S1'")), QStringLiteral("NULL"));
    QVERIFY(costing->BtnCBHS->isEnabled());
    // After the run winds down, run is enabled again and cancel is disabled.
    QVERIFY(!costing->BtnCancel->isEnabled());
}

// Crosses each test backend with two month-end starts: 2026-01-31 and 2026-02-28 (2026 is not a
// leap year). Row names read like backend-2026-01-31.
void TestMonthEndForms::chainFromMonthEnd_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QDate>("start");
    for (const QString &backend : test::testBackends())
        for (const QDate &start : {QDate(2026, 1, 31), QDate(2026, 2, 28)})
            QTest::newRow(qPrintable(backend + start.toString(QStringLiteral("-yyyy-MM-dd")))) << backend << start;
}

// A shop started on the last day of a month costs and closes three months
// in a row through the windows; each month opens from the one before.
void TestMonthEndForms::chainFromMonthEnd()
{
    QFETCH(QString, backend);
    QFETCH(QDate, start);
    test::AppFixture app(backend);
    db::Connection &c = app.connection();
    WriteSystemStartDate(c, start);
    shop(c);
    auto *costing = qobject_cast<Tfrmcpcbhs *>(app.openForm(QStringLiteral("frmcpcbhs")));
    auto *closing = qobject_cast<TfrmCPYJZ *>(app.openForm(QStringLiteral("frmCPYJZ")));
    QVERIFY(costing && closing);
    QStringList months;
    for (int m = 0; m < 3; ++m) {
        const QDate from = costing->DateTimeKS->date();
        // QDate::addMonths clamps to the month's last valid day. For a 2026-01-31 start the
        // expected starts are therefore 01-31, 02-28 and 03-28. For 2026-02-28 they are 02-28,
        // 03-28 and 04-28.
        QCOMPARE(from, m == 0 ? start : start.addMonths(m - 1).addMonths(1));
        // 6 received for 90 on each month's second day.
        document(c, 'R', QStringLiteral("RC%1").arg(m), from.addDays(1).toString(QStringLiteral("yyyy-MM-dd")),
                 QStringLiteral("6"), QStringLiteral("90"));
        QVERIFY(app.clickButton(costing, QStringLiteral("BtnCBHS")));
        QVERIFY(waitForRun(costing));
        QVERIFY(app.clickButton(closing, QStringLiteral("BtnCBHS")));
        QVERIFY(waitForRun(closing));
        // Both runs in each month must finish without a single message.
        QVERIFY2(app.messages().texts().isEmpty(), qPrintable(app.messages().texts().join(QLatin1Char('\n'))));
        // Months are named by the start's yyyyMM, for example 202601, 202602 and 202603 for the
        // 01-31 start.
        months.append(from.toString(QStringLiteral("yyyyMM")));
    }
    // The closing history lists the months newest first.
    QCOMPARE(historyNy(closing), (QStringList{months.at(2), months.at(1), months.at(0)}));
    QCOMPARE(historyNy(costing).size(), 3);
    // Each month opens with what the one before closed.
    for (int m = 1; m < 3; ++m)
        QCOMPARE(decimal(c, QStringLiteral("select sum(qckcsl) from cpykc where ny='%1'").arg(months.at(m))),
                 decimal(c, QStringLiteral("select sum(qmkcsl) from cpykc where ny='%1'").arg(months.at(m - 1))));
    // The third month differs from the second only by its own receipt of 6. toInt reads the
    // decimal text, which is whole here.
    const int second = decimal(c, QStringLiteral("select sum(qmkcsl) from cpykc where ny='%1'").arg(months.at(1))).toInt();
    QCOMPARE(decimal(c, QStringLiteral("select sum(qmkcsl) from cpykc where ny='%1'").arg(months.at(2))),
             QString::number(second + 6));
}

// A shop with opening stock (期初设定) costs and closes its first month
// through the windows; the month's end equals the stock. The month is not
// over yet at the server's date: both runs ask first, No does nothing.
void TestMonthEndForms::openingStockAndUnfinishedMonth()
{
    QFETCH(QString, backend);
    test::AppFixture app(backend);
    db::Connection &c = app.connection();
    WriteSystemStartDate(c, QDate(2026, 1, 1));
    shop(c);
    // 20 of AVG in 总仓 from the start at the archive price 11: the month's
    // documents take 10 more into W1 (20 received, 10 sold, 4 out, 2 up)
    // and 4 into W2.
    exec(c, QStringLiteral("update cpda set cbj=11 where item='AVG'"));
    exec(c, QStringLiteral("update pdtzzb set checkflag='2' where tzdh='A1'")); // audited: in the stock
    // W1's current count of 28 is 20 opening + 10 + 10 received − 5 − 5 sold − 4 moved + 2
    // adjusted. W2's 4 is T1's transfer in.
    exec(c, QStringLiteral("update cpkc set qckcsl=20, cksl=28 where ckdh='W1'"));
    exec(c, QStringLiteral("update cpkc set cksl=4 where ckdh='W2'"));
    // Pinning the server clock to 2026-01-31 18:00 leaves the month unfinished, so both runs ask
    // first. The scope guard unpins even when a QVERIFY returns early.
    db::Clock::pin(QDateTime(QDate(2026, 1, 31), QTime(18, 0)));
    const auto unpin = qScopeGuard([] { db::Clock::unpin(); });

    auto *costing = qobject_cast<Tfrmcpcbhs *>(app.openForm(QStringLiteral("frmcpcbhs")));
    auto *closing = qobject_cast<TfrmCPYJZ *>(app.openForm(QStringLiteral("frmCPYJZ")));
    QVERIFY(costing && closing);
    // With No queued, the costing does not start and writes nothing to cbhsls.
    app.messages().answer(Answer::No);
    QVERIFY(app.clickButton(costing, QStringLiteral("BtnCBHS")));
    QVERIFY(!costing->isRunning());
    QCOMPARE(app.messages().texts(),
             QStringList{QStringLiteral("年月202601到2026-01-31才结束，成本核算后本月其余日期的单据将不能再录入、修改或删除！\n"
                                        "确实要现在进行成本核算吗？")});
    QCOMPARE(decimal(c, QStringLiteral("select count(*) from cbhsls")), QStringLiteral("0"));
    app.messages().clear();
    app.messages().answer(Answer::Yes);
    QVERIFY(app.clickButton(costing, QStringLiteral("BtnCBHS")));
    QVERIFY(waitForRun(costing));
    // The one message is the question answered Yes; the run itself adds none.
    QCOMPARE(app.messages().texts().size(), 1);
    // Opening 20 at 11 (220); 01-05 10 for 100: (100+20×11)/30 = 10.67;
    // 01-15 10 for 200: (200+30×10.67)/40 = 13.00 for S1 and the transfer
    // before it; S1 takes 5: 01-18 2 up for 30: (30+35×13)/37 = 13.11 for S2.
    QCOMPARE(decimal(c, QStringLiteral("select cbj from xsdcb where xsdh='S1'")), QStringLiteral("13"));
    QCOMPARE(decimal(c, QStringLiteral("select cbj from dbdcb where dbdh='T1'")), QStringLiteral("13"));
    QCOMPARE(decimal(c, QStringLiteral("select cbj from xsdcb where xsdh='S2'")), QStringLiteral("13.11"));
    app.messages().clear();
    app.messages().answer(Answer::Yes);
    QVERIFY(app.clickButton(closing, QStringLiteral("BtnCBHS")));
    QVERIFY(waitForRun(closing));
    // W2's row below takes only T1's 4 at 13: 52 in, and 4 for 52 at the end.
    QCOMPARE(app.messages().texts().size(), 1);
    QVERIFY(app.messages().texts().first().contains(QStringLiteral("确实要现在进行月结帐吗？")));
    // W1: 20 for 220 opening, 20 received for 300, 10 sold (65 + 65.55),
    // 4 out for 52, 2 up for 30: 28 for 367.45.
    QCOMPARE(monthRows(c, QStringLiteral("202601")),
             (QStringList{QStringLiteral("W1|20|220|20|130.55|30|52|0|28|367.45"),
                          QStringLiteral("W2|0|0|0|0|0|0|52|4|52")}));
    // The month's end is the stock, warehouse by warehouse.
    for (const char *w : {"W1", "W2"})
        QCOMPARE(decimal(c, QStringLiteral("select sum(qmkcsl) from cpykc where ny='202601' and ckdh='%1'").arg(QLatin1String(w))),
                 decimal(c, QStringLiteral("select sum(cksl) from cpkc where ckdh='%1'").arg(QLatin1String(w))));
}

// Documents dated in a costed month are refused through every document
// window, new or moved into it; deleting the costing reopens the month.
void TestMonthEndForms::costedMonthRefusesDocuments()
{
    QFETCH(QString, backend);
    test::AppFixture app(backend);
    db::Connection &c = app.connection();
    WriteSystemStartDate(c, QDate(2026, 1, 1));
    shop(c);
    // A customer, K001, for the sale and a supplier, S001, for the receipt, told apart by
    // khcsflag.
    exec(c, QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('K001','1','客户乙',1)"));
    exec(c, QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S001','2','供应商甲',1)"));
    // Rereads every lookup dataset so the windows opened below see the two rows just inserted.
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
    auto *costing = qobject_cast<Tfrmcpcbhs *>(app.openForm(QStringLiteral("frmcpcbhs")));
    // January is costed here, which puts every January date behind the refusal checked below.
    QVERIFY(app.clickButton(costing, QStringLiteral("BtnCBHS")));
    QVERIFY(waitForRun(costing));
    app.messages().clear();
    const QString refusal = QStringLiteral("年月202601已经成本核算，不能再录入、修改或删除日期2026-01-25的数据！\n"
                                           "（删除年月202601的成本核算后才能再录入）");
    // 2026-01-25 is the date named in the refusal text above.
    const auto january = QDateTime(QDate(2026, 1, 25), QTime(0, 0));

    // A sale of January is refused and nothing is written.
    auto *sale = qobject_cast<Tfrmxsd *>(app.openForm(QStringLiteral("frmxsd")));
    QVERIFY(sale);
    // A new sale gets its header fields, then one posted detail line, before the save.
    QVERIFY(app.clickButton(sale, QStringLiteral("BtnAppend")));
    sale->MastData->fieldByName(QStringLiteral("ckdh"))->setAsString(QStringLiteral("W1"));
    sale->MastData->fieldByName(QStringLiteral("khcsdh"))->setAsString(QStringLiteral("K001"));
    sale->MastData->fieldByName(QStringLiteral("djrq"))->setAsDateTime(january);
    QVERIFY(app.clickButton(sale, QStringLiteral("BtnAddRow")));
    sale->Detaildata->fieldByName(QStringLiteral("item"))->setAsString(QStringLiteral("AVG"));
    sale->Detaildata->fieldByName(QStringLiteral("cmdh"))->setAsString(QStringLiteral("01"));
    sale->Detaildata->fieldByName(QStringLiteral("ysdh"))->setAsString(QStringLiteral("01"));
    sale->Detaildata->fieldByName(QStringLiteral("sl"))->setAsDecimal(db::Decimal(1));
    sale->Detaildata->fieldByName(QStringLiteral("dj"))->setAsDecimal(db::Decimal(30));
    sale->Detaildata->post();
    // The refused save leaves the header in edit mode. xsdzb still holds only S1 and S2, and W1's
    // count stays 0.
    QVERIFY(app.clickButton(sale, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{refusal});
    QVERIFY(sale->MastData->isEditing());
    QCOMPARE(decimal(c, QStringLiteral("select count(*) from xsdzb")), QStringLiteral("2"));
    QCOMPARE(decimal(c, QStringLiteral("select cksl from cpkc where ckdh='W1'")), QStringLiteral("0"));
    app.messages().clear();

    // February saves; moved into January afterwards it is refused.
    sale->MastData->fieldByName(QStringLiteral("djrq"))->setAsDateTime(QDateTime(QDate(2026, 2, 3), QTime(0, 0)));
    app.messages().answer(forms::Answer::Yes); // W1 has none in stock
    QVERIFY(app.clickButton(sale, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts().size(), 1);
    QVERIFY(app.messages().texts().first().startsWith(QStringLiteral("下列货品的库存不足")));
    app.messages().clear();
    QVERIFY(!sale->MastData->isEditing());
    QCOMPARE(decimal(c, QStringLiteral("select count(*) from xsdzb")), QStringLiteral("3"));
    // Moving the saved February sale back into January is refused. January still holds two sales,
    // and cancel drops the edit.
    QVERIFY(app.clickButton(sale, QStringLiteral("BtnEdit")));
    sale->MastData->fieldByName(QStringLiteral("djrq"))->setAsDateTime(january);
    QVERIFY(app.clickButton(sale, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{refusal});
    QCOMPARE(decimal(c, QStringLiteral("select count(*) from xsdzb where djrq<'2026-02-01'")), QStringLiteral("2"));
    sale->MastData->cancel();
    app.messages().clear();

    // Receipts, transfers, stocktakings and adjustments alike.
    const struct {
        const char *form;
        const char *fields[2][2];
    } kinds[] = {
        {"frmrkd", {{"ckdh", "W1"}, {"khcsdh", "S001"}}},
        {"frmdbd", {{"ckdh1", "W1"}, {"ckdh2", "W2"}}},
        {"frmKCPDZBD", {{"ckdh", "W1"}, {nullptr, nullptr}}},
        {"frmKCTZD", {{"ckdh", "W1"}, {nullptr, nullptr}}},
    };
    for (const auto &kind : kinds) {
        // Every window in the table casts to the shared TfrmOrdMulite base. QVERIFY2 names the
        // form when a cast fails.
        auto *window = qobject_cast<TfrmOrdMulite *>(app.openForm(QLatin1String(kind.form)));
        QVERIFY2(window, kind.form);
        QVERIFY(app.clickButton(window, QStringLiteral("BtnAppend")));
        for (const auto &field : kind.fields)
            if (field[0])
                window->MastData->fieldByName(QLatin1String(field[0]))->setAsString(QLatin1String(field[1]));
        window->MastData->fieldByName(QStringLiteral("djrq"))->setAsDateTime(january);
        QVERIFY(app.clickButton(window, QStringLiteral("BtnSave")));
        // On failure, the message shows the form number and every text raised.
        QVERIFY2(app.messages().texts() == QStringList{refusal},
                 qPrintable(QLatin1String(kind.form) + QLatin1Char(':') + app.messages().texts().join(QLatin1Char('|'))));
        // Cancel returns the window to browsing before the next kind is tried.
        window->MastData->cancel();
        app.messages().clear();
    }

    // The costing deleted, the January sale saves.
    costing->History->first();
    app.messages().answer(Answer::Yes);
    QVERIFY(app.clickButton(costing, QStringLiteral("BtnDelete")));
    app.messages().clear();
    // The sale window's current record is the February sale; moved into January, it now saves.
    QVERIFY(app.clickButton(sale, QStringLiteral("BtnEdit")));
    sale->MastData->fieldByName(QStringLiteral("djrq"))->setAsDateTime(january);
    app.messages().answer(Answer::Yes);
    QVERIFY(app.clickButton(sale, QStringLiteral("BtnSave")));
    QVERIFY2(!app.messages().texts().contains(refusal), qPrintable(app.messages().texts().join(QLatin1Char('|')))); // only the negative-stock question, answered Yes
    QVERIFY(!sale->MastData->isEditing());
    // January now counts the moved sale beside S1 and S2.
    QCOMPARE(decimal(c, QStringLiteral("select count(*) from xsdzb where djrq<'2026-02-01'")), QStringLiteral("3"));
}

// QTEST_MAIN provides main, and the moc include is needed because the Q_OBJECT class is declared
// in this source file.
QTEST_MAIN(TestMonthEndForms)
#include "tst_monthendforms.moc"
