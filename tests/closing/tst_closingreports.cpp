// The closing data reports on both backends: the four kinds over the runs'
// lines and over the monthly stock, the zero filter, footer sums without
// prices, conditions that describe only their own search, the category
// ignored by the monthly warehouse summary, and the export.
#include "closing/ufrmjzzqcx.h"
#include "closing/ufrmrptcpykc.h"
#include "common/exportgrid.h"
#include "framework/udmlookup.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTest>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;

namespace {

// Builds the shop the reports read: warehouses A and B, category 001 with child 001001, item P
// under 001 and Q under 001001, and the report's menu row and rights. It adds three stored runs (A
// and B on 2024-02-01, A on 2024-01-01) with their lines, and monthly stock for 202401 and 202312.
void addShop()
{
    exec("insert into ck (dh,mc,flag) values ('A','总仓',1)");
    exec("insert into ck (dh,mc,flag) values ('B','门店',1)");
    exec("insert into cplb (dh,mc,flag) values ('001','男装',1)");
    exec("insert into cplb (dh,mc,flag) values ('001001','衬衫',1)");
    exec("insert into cpda (item,pm,cbj,cplb,flag) values ('P','长裤',10,'001',1)");
    exec("insert into cpda (item,pm,cbj,cplb,flag) values ('Q','衬衫甲',10,'001001',1)");
    exec("insert into forminfo (formno,name,funcno,menu_order) values ('frmJZZQCX','结帐数据查询','03','03-13')");
    exec("insert into yhqxb (groupno,formno,ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,pcheck,pother1,"
         "pother2,pother3,flag) values ('admin','frmJZZQCX',1,1,1,1,1,1,1,1,1,1,1,'2')");
    exec("insert into jzzqbzb (jzdh,ckdh,djrq,checkflag) values ('202402010001','A','2024-02-01 00:00:00','2')");
    exec("insert into jzzqbzb (jzdh,ckdh,djrq,checkflag) values ('202402010002','B','2024-02-01 00:00:00','2')");
    exec("insert into jzzqbzb (jzdh,ckdh,djrq,checkflag) values ('202401010001','A','2024-01-01 00:00:00','2')");
    // Each line takes qm as both the received and the closing quantity and qmje as both amounts,
    // with both prices 10 and every other value 0.
    const auto line = [](const char *jzdh, int xh, const char *item, int qm, int qmje) {
        exec(QStringLiteral("insert into jzzqbcb (jzdh,xh,item,ysdh,cmdh,qckcsl,qckccbj,qckcje,bqrksl,bqrkje,bqrkpjj,bqxssl,"
                            "bqxsje,bqxspjj,bqxscbje,bqdbcksl,bqdbckje,bqdbckpjj,bqdbckcbje,bqdbrksl,bqdbrkje,bqdbrkpjj,"
                            "bqdbrkcbje,bqtzzjsl,bqtzzjje,bqtzzjcbj,bqtzjssl,bqtzjsje,bqtzjscbj,qmkcsl,qmkcpjj,qmkcje) values "
                            "('%1',%2,'%3','999','999',0,0,0,%4,%5,10,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,%4,10,%5)")
                 .arg(QLatin1String(jzdh))
                 .arg(xh)
                 .arg(QLatin1String(item))
                 .arg(qm)
                 .arg(qmje));
    };
    line("202402010001", 1, "P", 5, 50);
    line("202402010001", 2, "Q", 0, 0); // all 27 values 0 but the prices: see below
    // With its prices zeroed this line is wholly zero, the one the zero filter drops: searches of
    // 2024-02-01 give 2 rows with the filter and 3 without.
    exec("update jzzqbcb set bqrkpjj=0,qmkcpjj=0 where item='Q' and jzdh='202402010001'");
    line("202402010002", 1, "Q", 2, 20);
    line("202401010001", 1, "P", 9, 90);
    // Each row fills month, warehouse, item and the received quantity and amount; the template
    // adds '999' for the two codes and 0 for closing stock.
    for (const char *row : {"'202401','A','P',5,50", "'202401','B','Q',2,20", "'202312','A','P',1,10"})
        exec(QStringLiteral("insert into cpykc (ny,ckdh,item,bqrksl,bqrkje,ysdh,cmdh,qmkcsl,qmkcje) "
                            "values (%1,'999','999',0,0)")
                 .arg(QLatin1String(row)));
    // Copies received into closing stock, giving closing quantities 5 (A, P), 2 (B, Q) and 1 (A, P
    // in 202312).
    exec("update cpykc set qmkcsl=bqrksl, qmkcje=bqrkje");
    // Rereads the lookup sets so windows opened later see the new warehouses, categories and menu
    // row.
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
}

// Goes from the report's alias to its result field, then to the grid column showing that field,
// and returns its trimmed footer; '<no column>' keeps a missing column apart from an empty footer.
QString footer(ClosingReportForm *window, const char *alias)
{
    const db::Field *field = window->ResultField(QLatin1String(alias));
    if (!field)
        return QStringLiteral("<no column>");
    widgets::DBGridColumn *column = window->DGmasterDBTableView1->columnByField(field->name());
    return column ? window->DGmasterDBTableView1->footerText(column->index()).trimmed() : QStringLiteral("<no column>");
}

void search(ClosingReportForm *window, int kind)
{
    window->CBreporttype->setCurrentIndex(kind);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSearch")));
}

} // namespace

class TestClosingReports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test runs once for every backend row.
    void runsReport_data() { test::addBackendRows(); }
    void runsReport();
    void monthlyReport_data() { test::addBackendRows(); }
    void monthlyReport();
};

void TestClosingReports::runsReport()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    auto *window = qobject_cast<TfrmJZZQCX *>(app.openForm(QStringLiteral("frmJZZQCX")));
    QVERIFY(window);
    QCOMPARE(window->CBreporttype->currentIndex(), 0);
    QVERIFY(window->ChkLSL->isChecked());

    // 2024-02-31 is no real date, so the search stops at the message.
    window->cxDateEdit1->setText(QStringLiteral("2024-02-31"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSearch")));
    QCOMPARE(app.messages().texts(), QStringList({"结帐日期输入错误！"}));

    // The runs of exactly that date; the zero line of Q in A is left out.
    window->cxDateEdit1->setText(QStringLiteral("2024-02-01"));
    search(window, 3);
    QCOMPARE(window->MasterQuery->recordCount(), 2);
    // 5 of P in A plus 2 of Q in B; the 9 from the 2024-01-01 run is left out.
    QCOMPARE(footer(window, "qmkcsl"), QStringLiteral("7.00"));
    QCOMPARE(footer(window, "qmkcpjj"), QString()); // prices are not summed
    QCOMPARE(footer(window, "bqrkpjj"), QString());
    window->ChkLSL->setChecked(false);
    search(window, 3);
    QCOMPARE(window->MasterQuery->recordCount(), 3);

    search(window, 2); // by warehouse
    QCOMPARE(window->MasterQuery->recordCount(), 2);
    // With the zero filter off, 001001 keeps only Q's two lines: A's zero line and B's 2.
    window->BtnEdtcplb->setPicked(QStringLiteral("001001"), QStringLiteral("衬衫"));
    search(window, 2); // the category counts in the runs' warehouse summary
    QCOMPARE(window->MasterQuery->recordCount(), 2);
    QCOMPARE(footer(window, "qmkcsl"), QStringLiteral("2.00"));
    // 001 takes in 001001 too, so P and Q both count: 5 + 0 + 2 = 7 over two rows.
    window->BtnEdtcplb->setPicked(QStringLiteral("001"), QStringLiteral("男装")); // and its sub-categories
    search(window, 1);
    QCOMPARE(window->MasterQuery->recordCount(), 2);
    QCOMPARE(footer(window, "qmkcsl"), QStringLiteral("7.00"));

    // A second search describes only its own conditions.
    window->BtnEdtcplb->clear();
    window->BtnEdthp->setPicked(QString(), QStringLiteral("P"));
    search(window, 0);
    QVERIFY2(window->ExportTitle().contains(QStringLiteral("货品编号:P")), qPrintable(window->ExportTitle()));
    window->BtnEdthp->clear();
    window->BtnEdtck->setPicked(QStringLiteral("B"), QStringLiteral("门店"));
    search(window, 0);
    // No item appears in the title, though P was picked for the search before.
    QCOMPARE(window->ExportTitle(), QStringLiteral("按产品汇总报表\n报表数据产生条件：结帐日期:2024-02-01已结仓库:门店"));
    // Only Q has a line in B.
    QCOMPARE(window->MasterQuery->recordCount(), 1);

    const QString file = ExportFilePath(QStringLiteral("JZMXBB.xlsx"));
    // Removed first so that the file's existence proves this click wrote it.
    QFile::remove(file);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("btnecceporttoexcel")));
    QVERIFY2(QFile::exists(file), qPrintable(file));
}

void TestClosingReports::monthlyReport()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    auto *window = qobject_cast<TfrmRptCPYKC *>(app.openForm(QStringLiteral("frmRptCPYKC")));
    QVERIFY(window);
    // The month of the date.
    window->cxDateEdit1->setText(QStringLiteral("2024-01-20"));
    // The category 001001 keeps only Q in B for 202401: one row, 2 in stock.
    window->BtnEdtcplb->setPicked(QStringLiteral("001001"), QStringLiteral("衬衫"));
    search(window, 0);
    QCOMPARE(window->MasterQuery->recordCount(), 1);
    QCOMPARE(footer(window, "qmkcsl"), QStringLiteral("2.00"));
    // Ignored by the warehouse summary, condition and caption alike.
    search(window, 2);
    // Both 202401 rows count, 5 + 2 = 7, while the 202312 row stays out.
    QCOMPARE(window->MasterQuery->recordCount(), 2);
    QCOMPARE(footer(window, "qmkcsl"), QStringLiteral("7.00"));
    QVERIFY(!window->ExportTitle().contains(QStringLiteral("品牌")));
    // Kind 3, with the category still picked, leaves one row again.
    search(window, 3);
    QCOMPARE(window->MasterQuery->recordCount(), 1);
}

QTEST_MAIN(TestClosingReports)
#include "tst_closingreports.moc"
