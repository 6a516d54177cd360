// The PostgreSQL server lost under a closing run (结帐), a month-end costing
// and a month-end closing, started from their windows: stopped before the
// run, or gone in the middle of it (the session ended by the server at the
// run's last write). The user is told in Chinese that the connection is lost
// and to press the same button again once the server is back (the server's
// words below); nothing of the run is stored; and the same button works once
// the server is back, without restarting the program. The test runs its own
// server, which it stops.
#include "closing/monthend.h"
#include "closing/monthendform.h"
#include "closing/ufrmkcyj.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "tests/support/appfixture.h"
#include "tests/support/throwawayserver.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;
using vestra::test::queryText;

namespace {

// Warehouse W1 from January 2026: 10 received for 100, 4 sold.
void addShop()
{
    WriteSystemStartDate(SharedConnection(), QDate(2026, 1, 1));
    exec("insert into ck (dh,mc,flag) values ('W1','总仓',1)");
    exec("insert into cpda (item,pm,cbj,flag) values ('AVG','男式衬衫',1,1)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('W1','AVG','01','01',6,0)");
    exec("insert into rkdzb (rkdh,ckdh,djrq,checkflag) values ('R1','W1','2026-01-05 09:00:00','2')");
    exec("insert into rkdcb (rkdh,xh,item,cmdh,ysdh,sl,je) values ('R1',1,'AVG','01','01',10,100)");
    exec("insert into xsdzb (xsdh,ckdh,djrq,checkflag) values ('S1','W1','2026-01-10 09:00:00','2')");
    exec("insert into xsdcb (xsdh,xh,item,cmdh,ysdh,sl,je) values ('S1',1,'AVG','01','01',4,80)");
    // 结帐作业 has no menu row in the shipped database.
    exec("insert into forminfo (formno,name,funcno,menu_order) values ('frmkcyj','结帐作业','03','03-12')");
    exec("insert into yhqxb (groupno,formno,ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,pcheck,pother1,"
         "pother2,pother3,flag) values ('admin','frmkcyj',1,1,1,1,1,1,1,1,1,1,1,'2')");
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
}

// What the runs store: closing runs, month-end histories and rows, costs,
// document states.
QString storedState()
{
    QStringList parts;
    for (const char *statement :
         {"select count(*) from jzzqbzb", "select count(*) from jzzqbcb", "select count(*) from cbhsls",
          "select count(*) from ckyjls", "select count(*) from cpykc", "select count(*) from ydjqlsckb",
          "select count(*) from xsdzb where checkflag='3'", "select cbj from xsdcb", "select cbj from cpda"})
        parts << (queryText(QString::fromLatin1(statement)).isEmpty() ? QStringLiteral("NULL")
                                                                    : queryText(QString::fromLatin1(statement)));
    return parts.join(QLatin1Char(' '));
}

bool waitForRun(MonthEndForm *form)
{
    QElapsedTimer clock;
    clock.start();
    while (form->isRunning() && clock.elapsed() < 60000)
        QTest::qWait(20);
    AppFixture::processEvents();
    return !form->isRunning();
}

// Presses the window's button and waits for a month-end run it starts.
void press(QWidget *window, const QString &button)
{
    QVERIFY(AppFixture::clickButton(window, button));
    if (auto *monthEnd = qobject_cast<MonthEndForm *>(window))
        QVERIFY(waitForRun(monthEnd));
}

enum class Failure { ServerStopped, SessionEndedMidRun };

} // namespace

class TestClosingLost : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void runs_data();
    void runs();

private:
    std::unique_ptr<test::ThrowawayServer> m_server;
};

void TestClosingLost::initTestCase()
{
    m_server = std::make_unique<test::ThrowawayServer>();
    VESTRA_REQUIRE_THROWAWAY_SERVER(*m_server);
    // The fixture's databases go to the private server, which this test stops.
    m_server->serveFixtures();
}

void TestClosingLost::cleanupTestCase()
{
    m_server.reset();
}

void TestClosingLost::runs_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    // The table the run writes last: the session ends there.
    QTest::addColumn<QString>("lastTable");
    // A costing done before (a closing needs one).
    QTest::addColumn<bool>("costedBefore");
    QTest::addColumn<int>("failure");
    // What is stored once the run went through.
    QTest::addColumn<QString>("after");

    struct Run {
        const char *name, *form, *button, *caption, *lastTable;
        bool costedBefore;
        const char *after;
    };
    const QList<Run> runs{
        {"closing run", "frmkcyj", "BtnOutData", "生成结帐数据", "jzzqbcb", false, "1 1 0 0 0 0 0 NULL 1"},
        {"month-end costing", "frmcpcbhs", "BtnCBHS", "开始成本核算", "cbhsls", false, "0 0 1 0 0 1 1 10 10"},
        {"month-end closing", "frmCPYJZ", "BtnCBHS", "开始当前月结帐", "ckyjls", true, "0 0 1 1 1 1 1 10 10"},
    };
    for (const Run &run : runs) {
        for (const Failure failure : {Failure::ServerStopped, Failure::SessionEndedMidRun}) {
            QTest::addRow("%s, %s", run.name, failure == Failure::ServerStopped ? "server stopped" : "session ended mid-run")
                << QString::fromLatin1(run.form) << QString::fromLatin1(run.button) << QString::fromUtf8(run.caption)
                << QString::fromLatin1(run.lastTable) << run.costedBefore << int(failure) << QString::fromLatin1(run.after);
        }
    }
}

void TestClosingLost::runs()
{
    QFETCH(QString, form);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QString, lastTable);
    QFETCH(bool, costedBefore);
    QFETCH(int, failure);
    QFETCH(QString, after);

    AppFixture app(QStringLiteral("postgresql"));
    addShop();
    auto other = app.database().openSecondConnection();
    if (costedBefore) {
        QWidget *costing = app.openForm(QStringLiteral("frmcpcbhs"));
        QVERIFY(costing);
        press(costing, QStringLiteral("BtnCBHS"));
        QCOMPARE(app.messages().texts(), QStringList());
    }
    QWidget *window = app.openForm(form);
    QVERIFY2(window, qPrintable(app.messages().texts().join(QLatin1Char('\n'))));
    if (auto *closing = qobject_cast<Tfrmkcyj *>(window)) {
        closing->DateEdtJZRQ->setText(QStringLiteral("2026-01-31"));
        closing->CmbCK->setCurrentIndex(0); // every warehouse
    }
    QCOMPARE(window->findChild<QPushButton *>(button)->text(), caption);
    const QString stored = storedState();

    if (failure == int(Failure::ServerStopped))
        QVERIFY(m_server->stop());
    else
        VESTRA_TRY(test::dropSessionOnWrite(*other, lastTable));
    app.messages().clear();
    press(window, button);

    // One box: the lost connection, the button to press again, the server's
    // words last.
    QCOMPARE(app.messages().shown().size(), 1);
    const forms::ShownMessage box = app.messages().shown().first();
    QCOMPARE(box.kind, forms::MessageKind::Error);
    QVERIFY2(box.text.startsWith(db::lostConnectionMessage(caption) + QLatin1Char('\n')), qPrintable(box.text));
    QVERIFY2(!box.text.contains(QStringLiteral("无法打开数据库")), qPrintable(box.text));

    if (failure == int(Failure::ServerStopped))
        QVERIFY(m_server->start());
    else
        VESTRA_TRY(test::sessionsSurviveWrites(*other, lastTable));
    QCOMPARE(storedState(), stored);

    // The same button, once the server is back.
    app.messages().clear();
    press(window, button);
    for (const forms::ShownMessage &shown : app.messages().shown())
        QVERIFY2(shown.kind != forms::MessageKind::Error, qPrintable(shown.text));
    QCOMPARE(storedState(), after);
}

QTEST_MAIN(TestClosingLost)
#include "tst_closinglost.moc"
