// A workstation killed at a random moment while it saves large receipts:
// afterwards every receipt is there with its lines and its stock, or not at
// all, and every stock balance agrees with the documents.
#include "common/dbhelpers.h"
#include "framework/stockposting.h"
#include "platform/db/connection.h"
#include "tests/support/shareddatamodule.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

using namespace vestra;
using vestra::test::count;
using vestra::test::exec;

class TestReceiptKill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedSaveLeavesAllOrNothing_data() { test::addBackendRows(); }
    void killedSaveLeavesAllOrNothing();
};

void TestReceiptKill::killedSaveLeavesAllOrNothing()
{
    QFETCH(QString, backend);
    test::SharedDataModule data(backend);
    exec("insert into ck (dh,mc,flag) values ('01','总仓',1)");
    exec("insert into ck (dh,mc,flag) values ('02','门店',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S001','2','供应商甲',1)");
    // 200 stock keys: 50 products in 4 sizes and colours.
    for (int p = 0; p < 50; ++p) {
        const QString item = QStringLiteral("P%1").arg(p, 3, 10, QLatin1Char('0'));
        exec(QStringLiteral("insert into cpda (item,pm,cbj,flag) values ('%1','品%1',10,1)").arg(item));
        for (const char *variant : {"Z1','C1", "Z1','C2", "Z2','C1", "Z2','C2"})
            exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('01','%1','%2',0,0)")
                     .arg(item, QLatin1String(variant)));
    }

    QRandomGenerator random(20261213);
    int killedWhileRunning = 0;
    for (int run = 0; run < 5; ++run) {
        QProcess saver;
        saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver.start(QStringLiteral(RECEIPT_SAVER), {data.database.connectionString(), QStringLiteral("200")});
        QVERIFY2(saver.waitForStarted(), qPrintable(saver.errorString()));
        QVERIFY2(saver.waitForReadyRead(60000), "the saver never finished its first save");
        QTest::qWait(int(random.bounded(50, 1500)));
        if (saver.state() == QProcess::Running)
            ++killedWhileRunning;
        saver.kill();
        saver.waitForFinished();

        // Whatever the moment: no header without lines, no lines without header,
        // no stock that disagrees with the documents.
        QCOMPARE(count("select count(*) from rkdzb M where not exists (select 1 from rkdcb D where D.rkdh=M.rkdh)"), 0);
        QCOMPARE(count("select count(*) from rkdcb D where not exists (select 1 from rkdzb M where M.rkdh=D.rkdh)"), 0);
        QCOMPARE(StockDiscrepancies(SharedConnection()).size(), 0);
        QVERIFY(count("select count(*) from rkdzb") >= 1);
    }
    QCOMPARE(killedWhileRunning, 5); // every kill met a saving workstation
}

QTEST_MAIN(TestReceiptKill)
#include "tst_receiptkill.moc"
