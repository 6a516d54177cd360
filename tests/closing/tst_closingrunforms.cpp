// The closing run windows through the dispatcher on both backends: 结帐作业
// generating for 全部 with one warehouse failing and deleting the latest
// date; 结帐数据浏览 closing and reopening documents only when a run is
// stored or deleted.
#include "closing/ufrmckjz.h"
#include "closing/ufrmcpcbjs.h"
#include "closing/ufrmkcyj.h"
#include "closing/warehouseclosing.h"
#include "documents/ufrmrkd.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QProgressBar>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::count;
using vestra::test::exec;
using vestra::test::queryText;

namespace {

// Stocks 5 of P in A (总仓) and 1 of BAD in B (门店), and adds the run window's menu row and rights.
// It then rereads the lookup sets so the windows see them.
void addShop()
{
    exec("insert into ck (dh,mc,flag) values ('A','总仓',1)");
    exec("insert into ck (dh,mc,flag) values ('B','门店',1)");
    exec("insert into cpda (item,pm,cbj,flag) values ('P','衬衫',10,1)");
    exec("insert into cpda (item,pm,cbj,flag) values ('BAD','坏货',1,1)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('A','P','999','999',5,5)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('B','BAD','999','999',1,1)");
    // 结帐作业 has no menu row in the shipped database.
    exec("insert into forminfo (formno,name,funcno,menu_order) values ('frmkcyj','结帐作业','03','03-12')");
    exec("insert into yhqxb (groupno,formno,ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,pcheck,pother1,"
         "pother2,pother3,flag) values ('admin','frmkcyj',1,1,1,1,1,1,1,1,1,1,1,'2')");
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
}

// Makes any insert of a run line for the item fail with 'bad line', so closing the warehouse that
// holds it fails while others succeed. SQLite needs a trigger that raises ABORT; PostgreSQL needs
// a plpgsql function and a row trigger that calls it.
void refuseLinesOf(db::Connection &c, const char *item)
{
    if (c.backend() == db::Backend::SQLite) {
        c.execNative(QStringLiteral("create trigger refuse_bad before insert on jzzqbcb when new.item='%1' "
                              "begin select raise(abort,'bad line'); end")
                   .arg(QLatin1String(item)));
    } else {
        c.execNative(QStringLiteral("create function refuse_bad() returns trigger language plpgsql as $$ begin "
                              "if new.item='%1' then raise exception 'bad line'; end if; return new; end $$")
                   .arg(QLatin1String(item)));
        c.execNative(QStringLiteral("create trigger refuse_bad before insert on jzzqbcb for each row execute function refuse_bad()"));
    }
}

// Reads one document's checkflag, trimmed so it compares with "2" or "3" whatever padding the
// backend returns.
QString state(const char *table, const char *column, const char *dh)
{
    return queryText(QStringLiteral("select checkflag from %1 where %2='%3'")
                         .arg(QLatin1String(table), QLatin1String(column), QLatin1String(dh)))
        .trimmed();
}

} // namespace

class TestClosingRunForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test runs once for every backend row.
    void generateAndDelete_data() { test::addBackendRows(); }
    void generateAndDelete();
    void browserClosesOnlyStoredRuns_data() { test::addBackendRows(); }
    void browserClosesOnlyStoredRuns();
    void rangeCostingWindow_data() { test::addBackendRows(); }
    void rangeCostingWindow();
};

void TestClosingRunForms::generateAndDelete()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    // The trigger is created before the window opens and before any run, so every later insert of
    // a BAD line is refused.
    refuseLinesOf(app.connection(), "BAD");
    auto *window = qobject_cast<Tfrmkcyj *>(app.openForm(QStringLiteral("frmkcyj")));
    QVERIFY(window);
    // Three entries, 全部 among them, and none is chosen until the test picks one.
    QCOMPARE(window->CmbCK->count(), 3);
    QCOMPARE(window->CmbCK->currentIndex(), -1);

    // 2024-02-30 is no real date, so nothing runs past the message.
    window->DateEdtJZRQ->setText(QStringLiteral("2024-02-30"));
    window->CmbCK->setCurrentText(QStringLiteral("全部"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnOutData")));
    QCOMPARE(app.messages().texts(), QStringList({"结帐日期输入错误！"}));
    app.messages().clear();

    window->DateEdtJZRQ->setText(QStringLiteral("2024-02-01"));
    // 全部 closes A and B in turn; B's line hits the trigger, so only A's run is stored, and one
    // summary names both warehouses.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnOutData")));
    // The user learns which warehouse was closed and which failed, and why.
    QCOMPARE(app.messages().texts().size(), 1);
    const QString summary = app.messages().texts().first();
    QVERIFY2(summary.contains(QStringLiteral("已结帐仓库：总仓")), qPrintable(summary));
    // B's failure names the database error and, further on, the trigger's own words.
    QVERIFY2(summary.contains(QStringLiteral("未结帐仓库：\n门店：数据库错误")), qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("bad line")), qPrintable(summary));
    QCOMPARE(count("select count(*) from jzzqbzb"), 1);
    // The window's run list is reread after the run and shows one run, for 总仓.
    QCOMPARE(window->ADOJZZQBZB->recordCount(), 1);
    QCOMPARE(window->ADOJZZQBZB->fieldByName(QStringLiteral("ckmc"))->asString(), QStringLiteral("总仓"));
    // The run grid shows four columns, warehouse name first, holding A's one run.
    QCOMPARE(window->DGmaster->columnCount(), 4);
    QCOMPARE(window->DGmaster->column(0)->caption(), QStringLiteral("仓库名称"));
    QCOMPARE(window->DGmaster->model()->rowCount(), 1);
    // The finished run leaves its bar full, not back at 0 %.
    QVERIFY(window->PBar->maximum() > 0);
    QCOMPARE(window->PBar->value(), window->PBar->maximum());
    app.messages().clear();

    // The same date again: 总仓 is refused, told once, in the summary.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnOutData")));
    QCOMPARE(app.messages().texts().size(), 1);
    QVERIFY2(app.messages().texts().first().contains(QStringLiteral("总仓：仓库:总仓的结帐日期不能小于上次结帐日期！")),
             qPrintable(app.messages().texts().first()));
    // The refusal stored no second run.
    QCOMPARE(count("select count(*) from jzzqbzb"), 1);
    app.messages().clear();

    // Deleting: 2004-01-02 itself is refused; a No changes nothing; Yes deletes.
    window->CmbCK->setCurrentText(QStringLiteral("总仓"));
    window->DateEdtJZRQ->setText(QStringLiteral("2004-01-02"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDel")));
    QCOMPARE(app.messages().texts(), QStringList({"结帐日期不能小于2004年01月02日"}));
    window->DateEdtJZRQ->setText(QStringLiteral("2024-02-01"));
    app.messages().clear();
    // The queued No answers the delete's question, so the run and its lines stay.
    app.messages().answer(forms::Answer::No);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDel")));
    QCOMPARE(count("select count(*) from jzzqbzb"), 1);
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDel")));
    // The question names the warehouse and date; after Yes, the run, its lines and the window's
    // list are all empty.
    QCOMPARE(app.messages().texts().last(), QStringLiteral("确实要删除结帐仓库:总仓结帐日期:2024-02-01的已结数据？"));
    QCOMPARE(count("select count(*) from jzzqbzb"), 0);
    QCOMPARE(count("select count(*) from jzzqbcb"), 0);
    QCOMPARE(window->ADOJZZQBZB->recordCount(), 0);
}

// Receipts R1 (01-20) and R2 (02-01 at 10:00) in A, and a transfer T1 from B into A dated 01-20,
// test which documents a run dated 2024-02-01 closes.
void TestClosingRunForms::browserClosesOnlyStoredRuns()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    exec("insert into rkdzb (rkdh,ckdh,djrq,checkflag) values ('R1','A','2024-01-20 10:00:00','2')");
    exec("insert into rkdzb (rkdh,ckdh,djrq,checkflag) values ('R2','A','2024-02-01 10:00:00','2')");
    exec("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,checkflag) values ('T1','B','A','2024-01-20 10:00:00','2')");
    auto *window = qobject_cast<Tfrmckjz *>(app.openForm(QStringLiteral("frmckjz")));
    QVERIFY(window);

    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    window->MastData->fieldByName(QStringLiteral("ckdh"))->setAsString(QStringLiteral("A"));
    // The run is dated 2024-02-01 at midnight, so R2 at 10:00 that day falls after it.
    window->MastData->fieldByName(QStringLiteral("djrq"))->setAsDateTime(QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    // A refused save (no lines) closes nothing.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList({"从表不允许为空！"}));
    QCOMPARE(state("rkdzb", "rkdh", "R1"), QString("2"));

    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    // One line of 5 of P; posting it fills the item name from the archive.
    window->Detaildata->fieldByName(QStringLiteral("item"))->setAsString(QStringLiteral("P"));
    window->Detaildata->fieldByName(QStringLiteral("ysdh"))->setAsString(QStringLiteral("999"));
    window->Detaildata->fieldByName(QStringLiteral("cmdh"))->setAsString(QStringLiteral("999"));
    window->Detaildata->fieldByName(QStringLiteral("qmkcsl"))->setAsDecimal(db::Decimal(5));
    window->Detaildata->post();
    QCOMPARE(window->Detaildata->fieldByName(QStringLiteral("ItemName"))->asString(), QStringLiteral("衬衫"));
    // Saving stores the run and moves R1 and T1, both dated before it and both touching A, to "3";
    // R2 stays "2".
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QVERIFY(!window->MastData->isEditing());
    QCOMPARE(count("select count(*) from jzzqbzb where ckdh='A'"), 1);
    QCOMPARE(state("rkdzb", "rkdh", "R1"), QString("3"));
    QCOMPARE(state("rkdzb", "rkdh", "R2"), QString("2"));
    // T1 goes from B into A, so A's run closes it too.
    QCOMPARE(state("dbdzb", "dbdh", "T1"), QString("3"));

    // The receipt window refuses a receipt of that warehouse dated before the run.
    auto *receipt = qobject_cast<Tfrmrkd *>(app.openForm(QStringLiteral("frmrkd")));
    QVERIFY(receipt);
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(receipt, QStringLiteral("BtnAppend")));
    receipt->MastData->fieldByName(QStringLiteral("ckdh"))->setAsString(QStringLiteral("A"));
    // 2024-01-31 lies before A's run, so the save is refused with the run's date in the message.
    receipt->MastData->fieldByName(QStringLiteral("djrq"))->setAsDateTime(QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    QVERIFY(AppFixture::clickButton(receipt, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(),
             QStringList({"仓库A在日期2024-02-01前已结帐，不能再录入日期2024-02-01前的数据！"}));
    // The edit is cancelled and the window closed, with events processed, before the browser is
    // used again.
    receipt->MastData->cancel();
    receipt->closeWindow();
    AppFixture::processEvents();

    // A cancelled delete reopens nothing; a confirmed one reopens them.
    app.messages().clear();
    app.messages().answer(forms::Answer::No);
    // No keeps the run, so R1 stays "3"; only Yes deletes it and brings R1 and T1 back to "2".
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().texts(), QStringList({"确认删除？"}));
    QCOMPARE(state("rkdzb", "rkdh", "R1"), QString("3"));
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelete")));
    QCOMPARE(count("select count(*) from jzzqbzb"), 0);
    QCOMPARE(state("rkdzb", "rkdh", "R1"), QString("2"));
    QCOMPARE(state("dbdzb", "dbdh", "T1"), QString("2"));
}

// QTEST_MAIN needs only the class declaration, so rangeCostingWindow, defined below, still runs as
// a slot.
QTEST_MAIN(TestClosingRunForms)
// 货品成本计算与分摊 through its window: refused without a closing run to
// open from, nothing done on No, and on Yes the period's sales take their
// moving-average cost and the archive shows the new price.
void TestClosingRunForms::rangeCostingWindow()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    // Adds the costing window's menu row and rights, a receipt of 5 at 20 (100) into A on 01-10,
    // and a sale of 2 on 01-20 with cost 0.
    exec("insert into forminfo (formno,name,funcno,menu_order) values ('frmCPCBJS','货品成本计算与分摊','03','03-13')");
    exec("insert into yhqxb (groupno,formno,ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,pcheck,pother1,"
         "pother2,pother3,flag) values ('admin','frmCPCBJS',1,1,1,1,1,1,1,1,1,1,1,'2')");
    exec("insert into rkdzb (rkdh,ckdh,djrq,checkflag) values ('R1','A','2024-01-10 10:00:00','2')");
    exec("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,je,dj,xh) values ('R1','P','999','999',5,100,20,1)");
    exec("insert into xsdzb (xsdh,ckdh,djrq,checkflag) values ('S1','A','2024-01-20 10:00:00','2')");
    exec("insert into xsdcb (xsdh,xh,item,cmdh,ysdh,sl,je,cbj) values ('S1',1,'P','999','999',2,60,0)");

    auto *window = qobject_cast<TfrmCPCBJS *>(app.openForm(QStringLiteral("frmCPCBJS")));
    QVERIFY(window);
    // Costing from 2024-01-01 to 2024-02-01 with no closing yet: even after Yes the run stops with
    // the error and writes no rows to cpcbb.
    window->DateTimeKS->setDate(QDate(2024, 1, 1));
    window->DateTimeJS->setDate(QDate(2024, 2, 1));
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("cxButton1")));
    QCOMPARE(app.messages().texts().last(), QStringLiteral("成本核算前出现错误，系统已终止进行成本核算!"));
    QCOMPARE(count("select count(*) from cpcbb"), 0);
    app.messages().clear();

    // The opening: 5 at 10 in 总仓 on the start date.
    VESTRA_TRY(WarehouseClosing(app.connection()).closeWarehouse(QStringLiteral("A"), QStringLiteral("总仓"), QDate(2024, 1, 1)));
    // With the opening closing in place, No still writes nothing and leaves the sale's cost at 0.
    app.messages().answer(forms::Answer::No);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("cxButton1")));
    QCOMPARE(count("select count(*) from cpcbb"), 0);
    QCOMPARE(queryText("select cbj from xsdcb where xsdh='S1'").toDouble(), 0.0);

    app.messages().clear();
    app.messages().answer(forms::Answer::Yes);
    // On Yes the success message is the last one shown, and the sale and the archive then carry
    // the new cost.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("cxButton1")));
    QCOMPARE(app.messages().texts().last(),
             QStringLiteral("系统已经成功地将货品成本分摊到销售单与调拨单对应的成本中,并且更新了货品档案对应的成本价!"));
    // 5 at 10 and 5 at 20: 15 a piece for the sale and the archive.
    QCOMPARE(queryText("select cbj from xsdcb where xsdh='S1'").toDouble(), 15.0);
    QCOMPARE(queryText("select cbj from cpda where item='P'").toDouble(), 15.0);
    // The window's own archive set shows the new price after the run, not only the table.
    QVERIFY(window->ADOCPDA->locate(QStringLiteral("item"), QStringLiteral("P")));
    QCOMPARE(window->ADOCPDA->fieldByName(QStringLiteral("cbj"))->asDecimal(), db::Decimal(15));
    window->closeWindow();
    AppFixture::processEvents();

    // A later closing (8 for 120 at 01-31) and February: 8 received for 200,
    // 3 sold. The window proposes the latest closing as its start.
    VESTRA_TRY(WarehouseClosing(app.connection()).closeWarehouse(QStringLiteral("A"), QStringLiteral("总仓"), QDate(2024, 1, 31)));
    exec("insert into rkdzb (rkdh,ckdh,djrq,checkflag) values ('R2','A','2024-02-10 10:00:00','2')");
    exec("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,je,dj,xh) values ('R2','P','999','999',8,200,25,1)");
    exec("insert into xsdzb (xsdh,ckdh,djrq,checkflag) values ('S2','A','2024-02-20 10:00:00','2')");
    exec("insert into xsdcb (xsdh,xh,item,cmdh,ysdh,sl,je,cbj) values ('S2',1,'P','999','999',3,90,0)");
    // Reopened after the new closing and February's documents, so the window reads the later
    // closing.
    window = qobject_cast<TfrmCPCBJS *>(app.openForm(QStringLiteral("frmCPCBJS")));
    QVERIFY(window);
    QCOMPARE(window->DateTimeKS->date(), QDate(2024, 1, 31));
    // The end date 2024-03-01 takes in February's receipt and sale.
    window->DateTimeJS->setDate(QDate(2024, 3, 1));
    // Counted before the loop, so each run's +2 measures only this range's rows.
    const qlonglong before = count("select count(*) from cpcbb");
    // Two runs of the same range must leave the same sale cost and row count, which shows the
    // second replaces rather than adds.
    for (int run = 0; run < 2; ++run) {
        app.messages().clear();
        app.messages().answer(forms::Answer::Yes);
        QVERIFY(AppFixture::clickButton(window, QStringLiteral("cxButton1")));
        QCOMPARE(app.messages().texts().last(),
                 QStringLiteral("系统已经成功地将货品成本分摊到销售单与调拨单对应的成本中,并且更新了货品档案对应的成本价!"));
        // (200 + 8×15) / 16 = 20; a second run replaces its own two rows.
        QCOMPARE(queryText("select cbj from xsdcb where xsdh='S2'").toDouble(), 20.0);
        QCOMPARE(count("select count(*) from cpcbb"), before + 2);
    }
    // A start that is no closing date says so and writes nothing.
    app.messages().clear();
    app.messages().answer(forms::Answer::Yes);
    // 2024-02-01 has no closing, so the run is refused and the message names 2024-01-31 as the
    // start to use; it is the second message shown.
    window->DateTimeKS->setDate(QDate(2024, 2, 1));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("cxButton1")));
    QCOMPARE(app.messages().texts().value(1),
             QStringLiteral("开始日期2024-02-01没有结帐数据，不能从这一天开始成本核算与分摊！\n请以结帐日期2024-01-31作为开始日期。"));
    // The refused run adds no cost rows.
    QCOMPARE(count("select count(*) from cpcbb"), before + 2);
}

#include "tst_closingrunforms.moc"
