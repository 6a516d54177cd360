// The stock queries through their windows, opened from the menu's
// dispatcher on a fresh database: the stock distribution over a warehouse
// range, the goods movement list, and the stock check with its repair.
#include "common/exportgrid.h"
#include "documents/ufrmcheckcpkc.h"
#include "documents/ufrmcpkccx.h"
#include "documents/ufrmcxgn.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/sheet/sheetreader.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QProgressBar>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTest>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;
using vestra::test::queryText;

namespace {

// Warehouses 001 总仓, 002 门店, 003 外仓; sizes, colours, a unit, a
// category; product A100 (cost 12.5, category 001) and B200.
void addShop()
{
    // The three warehouse names are the column captions the distribution tests expect, so a
    // different name here changes those expected caption lists.
    exec("insert into ck (dh,mc,flag) values ('001','总仓',1)");
    exec("insert into ck (dh,mc,flag) values ('002','门店',1)");
    exec("insert into ck (dh,mc,flag) values ('003','外仓',1)");
    // Only size Z01 and colour C01 exist, so look-ups for B200's stock rows, which use 999 for
    // both, find no size or colour row.
    exec("insert into cm (dh,mc,flag) values ('Z01','S',1)");
    exec("insert into ys (dh,mc,flag) values ('C01','红',1)");
    // Only category 001 has a row; B200 is given category 002, which has none, so a category
    // filter on '001' leaves B200 out.
    exec("insert into cplb (dh,mc,cs,flag) values ('001','上装',1,1)");
    // Supplier S001 is stored with khcsflag '2'. stockCheck adds a customer under the same code
    // and still expects this name as the row's csmc.
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S001','2','供应商甲',1)");
    // Cost 12.5 is what the distribution's amount column multiplies by: 5 in warehouse 001 gives
    // 62.50.
    exec("insert into cpda (item,pm,dwdh,cbj,gysdh,cplb,flag) values ('A100','衬衫','001',12.5,'S001','001',1)");
    exec("insert into cpda (item,pm,dwdh,cbj,cplb,flag) values ('B200','袜子','001',2,'002',1)");
}

// The values of a result column (by caption), in row order.
QStringList columnValues(Tfrmorderquery *window, const QString &caption)
{
    // Reads the window's master dataset rather than the grid cells, so the values do not depend on
    // how the grid displays them.
    QStringList values;
    db::DataSet *data = window->MasterQuery;
    db::Field *field = data->findField(caption);
    // A missing column yields a single marker entry, so the QCOMPARE that follows fails and names
    // the caption instead of dereferencing a null field.
    if (!field)
        return {QStringLiteral("<no column %1>").arg(caption)};
    for (int row = 0; row < data->recordCount(); ++row) {
        const QVariant value = data->value(row, field->index());
        // Decimal and Float fields are written with two decimals, so a stored 5 reads "5.00";
        // every other field keeps its plain text.
        const db::Decimal number = db::Decimal::fromVariant(value);
        values << (field->type() == db::FieldType::Decimal || field->type() == db::FieldType::Float
                       ? number.toString(2)
                       : value.toString());
    }
    return values;
}

// Grid column captions in display order; the tests compare whole lists, so the order of the
// columns matters.
QStringList captions(Tfrmorderquery *window)
{
    QStringList result;
    for (widgets::DBGridColumn *column : window->DGmasterDBTableView1->columns())
        result << column->caption();
    return result;
}

// The codes are placed between quotes exactly as given, so callers pass only codes that contain no
// quote.
QString stock(const QString &ck, const QString &item)
{
    return queryText(QStringLiteral("select cksl from cpkc where ckdh='%1' and item='%2'").arg(ck, item));
}

} // namespace

// Each slot runs once for every backend row that its _data function supplies, and each run builds
// its own AppFixture, so rows inserted by one test never reach another.
class TestStockQueries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before every test function; in test mode QStandardPaths resolves to test
    // locations, so the export file is written there and not into the user's folders.
    void init() { QStandardPaths::setTestModeEnabled(true); }

    // addBackendRows supplies the backend column that the test reads with QFETCH.
    void stockDistribution_data() { test::addBackendRows(); }
    // One row per product, size and colour with a column per warehouse of
    // the range; zero stock left out unless asked for; a warehouse keeps the
    // caption its column first had; an empty range shows nothing.
    void stockDistribution()
    {
        QFETCH(QString, backend);
        AppFixture app(backend);
        addShop();
        // A100 holds 5, 0 and 7 in warehouses 001, 002 and 003; B200 holds 0 in 002 and 4 in 003.
        exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('001','A100','Z01','C01',5)");
        exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('002','A100','Z01','C01',0)");
        exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('003','A100','Z01','C01',7)");
        exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('002','B200','999','999',0)");
        exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('003','B200','999','999',4)");
        // qobject_cast returns null if the dispatcher opens a different class for this name, and
        // QVERIFY then stops the test.
        auto *window = qobject_cast<Tfrmcpkccx *>(app.openForm(QStringLiteral("frmcpkccx")));
        QVERIFY(window);
        QVERIFY(!window->BtnView->isVisible());

        // Sets both the code that drives the query and the name text that shows up in
        // ConditionCaption and in the export title; the tests always change the two together.
        const auto range = [&](const QString &from, const QString &fromName, const QString &to, const QString &toName) {
            window->WarehouseCode1 = from;
            window->cbedtck1->setText(fromName);
            window->WarehouseCode2 = to;
            window->cbedtck2->setText(toName);
        };
        // In range 001 to 002, B200's only quantity is 0 in 002, so with zero stock left out it
        // has no row; A100 shows 5 and 0, a total of 5 and an amount of 5 × 12.5 = 62.50.
        range("001", "总仓", "002", "门店");
        window->BtnSearch->click();
        QCOMPARE(app.messages().texts().join(u'|'), QString());
        // Four fixed columns come first, then one column per warehouse in the range in code order,
        // then total, cost price and amount.
        QCOMPARE(captions(window), QStringList({"产品型号", "品名规格", "颜色", "尺码", "总仓", "门店", "总计", "成本价",
                                                "存货金额"}));
        QCOMPARE(columnValues(window, "产品型号"), QStringList({"A100"}));
        QCOMPARE(columnValues(window, "总仓"), QStringList({"5.00"}));
        QCOMPARE(columnValues(window, "门店"), QStringList({"0.00"}));
        QCOMPARE(columnValues(window, "总计"), QStringList({"5.00"}));
        QCOMPARE(columnValues(window, "存货金额"), QStringList({"62.50"}));
        QCOMPARE(columnValues(window, "颜色"), QStringList({"红"}));
        // The condition text starts with both warehouse names and then the item range, which reads
        // as the "all" text because edthh1 is empty.
        QVERIFY(window->ConditionCaption.startsWith(QStringLiteral("仓库1：总仓　仓库2：门店  货号从：全部")));

        // Zero stock asked for, only the second warehouse: both products, 0 each.
        range("", "", "002", "门店");
        // With zero stock asked for, rows whose quantities in the range are all 0 appear: A100 and
        // B200 both hold 0 in 002.
        window->cxCheckBox1->setChecked(true);
        window->BtnSearch->click();
        QCOMPARE(columnValues(window, "产品型号"), QStringList({"A100", "B200"}));
        QCOMPARE(columnValues(window, "门店"), QStringList({"0.00", "0.00"}));
        QCOMPARE(columnValues(window, "总计"), QStringList({"0.00", "0.00"}));
        // Unticked again so that the later searches in this test leave zero stock out.
        window->cxCheckBox1->setChecked(false);

        // A renamed warehouse keeps the caption of its column.
        exec("update ck set mc='新总仓' where dh='001'");
        // An empty range takes every warehouse; for A100 the total is 5 + 0 + 7 = 12.
        range("", "", "", "");
        window->edthh1->setText("A100");
        window->BtnSearch->click();
        // The window keeps the caption a warehouse column got on its earlier searches, so the new
        // name written into ck does not show up.
        QVERIFY(captions(window).contains(QStringLiteral("总仓")));
        QVERIFY(!captions(window).contains(QStringLiteral("新总仓")));
        QCOMPARE(columnValues(window, "总计"), QStringList({"12.00"}));
        QCOMPARE(columnValues(window, "外仓"), QStringList({"7.00"}));

        // A product held in the first warehouse only: every warehouse's
        // column has its total, the empty ones 0.
        exec("insert into cpda (item,pm,dwdh,cbj,cplb,flag) values ('C300','帽子','001',3,'001',1)");
        // C300 has stock only in 001, so both other warehouse columns hold nothing for it.
        exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('001','C300','Z01','C01',3)");
        window->edthh1->setText("C300");
        window->BtnSearch->click();
        QCOMPARE(columnValues(window, "产品型号"), QStringList({"C300"}));
        // The footer of each warehouse column holds its total. The loop keeps the captions that
        // contain 仓 or equal 门店, which here are the three warehouse columns, and the empty ones
        // must read "0.00" rather than stay blank.
        const widgets::DBGrid *grid = window->DGmasterDBTableView1;
        QStringList totals;
        for (int column = 0; column < grid->columnCount(); ++column)
            if (const QString caption = grid->column(column)->caption(); caption.contains(u'仓') || caption == "门店")
                totals << caption + '=' + grid->footerText(column);
        QCOMPARE(totals, QStringList({"总仓=3.00", "门店=0.00", "外仓=0.00"}));

        // A range without warehouses: no rows.
        window->edthh1->clear();
        // No warehouse code lies between X1 and X2, so the search yields no columns of stock and
        // no rows.
        range("X1", "甲", "X2", "乙");
        window->BtnSearch->click();
        QCOMPARE(window->MasterQuery->recordCount(), 0);

        // The export writes the title with the conditions and the rows.
        range("001", "总仓", "", "");
        // The export needs a search that has rows, so its contents can be checked.
        window->BtnSearch->click();
        // A no-op opener keeps the export from launching an external program; it is cleared again
        // further down so that no other code is left with it.
        OpenExportedFile = [](const QString &) {};
        window->btnecceporttoexcel->click();
        // Reads back the file the export wrote: cell (0,0) holds the title, a newline and the
        // condition text, and cell (2,0) is expected to hold the first product code.
        const sheet::SheetData sheet = sheet::ReadSheet(ExportFilePath(DefaultExportFileName));
        QVERIFY(sheet.cell(0, 0).toString().startsWith(QStringLiteral("产品库存分布\n仓库1：总仓")));
        QCOMPARE(sheet.cell(2, 0), QVariant("A100"));
        OpenExportedFile = nullptr;
        // Removed so that a later run cannot pass by reading a file left over from this one.
        QFile::remove(ExportFilePath(DefaultExportFileName));
        // closeWindow returns true when the window actually closed.
        QVERIFY(window->closeWindow());
    }

    void stockDistributionMatchesUpperCaseGrouping_data() { test::addBackendRows(); }
    // The distribution groups and orders on the stored codes, in the order
    // of the stock index. It gives the rows the grouping on upper-cased codes
    // gave: keys spelt in another case per warehouse, a product missing from
    // the archive, zero stock, and warehouse, category and product ranges.
    // Codes now come in order without regard to case ("A_1" before "AB1").
    void stockDistributionMatchesUpperCaseGrouping()
    {
        QFETCH(QString, backend);
        AppFixture app(backend);
        addShop();
        // A_1 and AB1 make case matter in the ordering: compared as upper case, 'B' (0x42) sorts
        // before '_' (0x5F), while compared as lower case '_' sorts before 'b' (0x62). The final
        // check expects A_1 ahead of AB1.
        exec("insert into cpda (item,pm,dwdh,cbj,cplb,flag) values ('A_1','下划线','001',1.5,'001',1)");
        exec("insert into cpda (item,pm,dwdh,cbj,cplb,flag) values ('AB1','字母','001',4,'001',1)");
        // Each key is spelt in a different case in some warehouse (a100, z01, c01, b200, ab1),
        // GONE has no product row, and several rows are 0. Per group the totals come to A100
        // 5+2+0=7, A_1 3, AB1 1, B200 4 and GONE 6.
        for (const char *row : {"'001','A100','Z01','C01',5", "'002','a100','z01','c01',2", "'003','A100','Z01','c01',0",
                                "'001','B200','999','999',0", "'003','b200','999','999',4", "'002','GONE','Z01','C01',6",
                                "'001','ab1','Z01','C01',1", "'003','A_1','z01','C01',3", "'002','A_1','Z01','C01',0"})
            exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values (%1)").arg(QLatin1String(row)));

        // The grouping on upper-cased codes, for warehouses `codes`, stock
        // rows `total` counted in the total, and the window's conditions.
        const auto upperCaseGrouping = [](const QStringList &codes, const QString &total, const QString &where,
                                          const QString &having) -> QString {
            // The outer query reads names and cost by the group's stored codes; the inner query
            // groups on upper-cased keys and keeps min() of the raw codes, so each group shows one
            // of its own spellings.
            QString outer = "select G.item,P.pm as pmgg,(select Y.mc from ys Y where Y.dh=G.ysdh) as cxysmc,"
                            "(select mc from cm M where M.dh=G.cmdh) as cxcmmc,";
            QString sums;
            for (const QString &code : codes) {
                outer += QStringLiteral("G.ck%1,").arg(code);
                // K.ck is the upper-cased warehouse code, so each code passed in is compared in
                // upper case; digit codes are the same in both cases.
                sums += QStringLiteral("sum(case when K.ck='%1' then coalesce(K.cksl,0) else 0 end) as ck%1,").arg(code);
            }
            // Every condition starts with " and ", so "1=1" lets an empty one drop out. The having
            // clause keeps a group when at least one of its rows meets the condition, for instance
            // a non-zero quantity.
            return outer + "G.ckslzj,P.cbj as rkcbj,G.ckslzj*P.cbj as cxqhje from (select K.ik,K.sk,K.yk,"
                           "min(K.item) as item,min(K.cmdh) as cmdh,min(K.ysdh) as ysdh," + sums +
                   "sum(case when 1=1 " + total + " then coalesce(K.cksl,0) else 0 end) as ckslzj "
                   "from (select upper(ckdh) as ck,upper(item) as ik,upper(cmdh) as sk,upper(ysdh) as yk,"
                   "ckdh,item,cmdh,ysdh,cksl from cpkc) K left outer join cpda P on K.item=P.item where 1=1 " + where +
                   " group by K.ik,K.sk,K.yk having sum(case when 1=1 " + having +
                   " then 1 else 0 end)>0) G left outer join cpda P on P.item=G.item";
        };
        // Rows as text, the quantities and amounts to the cent.
        const auto text = [](const QVariantList &values) {
            // Columns from index 4 onward are quantities and amounts and are written to the cent.
            // Earlier columns are upper-cased, because the window and the reference may each show
            // a different spelling from the same group.
            QStringList cells;
            for (int i = 0; i < values.size(); ++i)
                cells << (values[i].isNull() ? QStringLiteral("<null>")
                          : i >= 4           ? db::Decimal::fromVariant(values[i]).toString(2)
                                             : values[i].toString().toUpper());
            return cells.join(u'|');
        };
        const auto referenceRows = [&](const QString &statement) {
            QStringList rows;
            QSqlQuery q = app.connection().exec(statement);
            while (q.next()) {
                QVariantList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << q.value(i);
                rows << text(values);
            }
            // The reference statement has no order by, so both lists are sorted before they are
            // compared.
            rows.sort();
            return rows;
        };
        const auto windowRows = [&](Tfrmcpkccx *window) {
            QStringList rows;
            db::DataSet *data = window->MasterQuery;
            for (int row = 0; row < data->recordCount(); ++row) {
                QVariantList values;
                // Fields are taken in dataset order; the reference builds its columns in the same
                // order, or the rows would not compare equal.
                for (int i = 0; i < data->fieldCount(); ++i)
                    values << data->value(row, i);
                rows << text(values);
            }
            return rows;
        };

        auto *window = qobject_cast<Tfrmcpkccx *>(app.openForm(QStringLiteral("frmcpkccx")));
        QVERIFY(window);
        // One search per case: the window's inputs, the warehouse codes that get a column, and the
        // total, where and having conditions of the matching reference statement.
        struct Case {
            QString from, fromName, to, toName, category, item1, item2;
            bool zeroStock;
            QStringList codes;
            QString total, where, having;
        };
        const QList<Case> cases = {
            {"", "", "", "", "", "", "", false, {"001", "002", "003"}, "", "", " and K.cksl<>0"},
            {"002", "门店", "003", "外仓", "001", "", "", true, {"002", "003"},
             " and K.ckdh>='002' and K.ckdh<='003'", " and P.cplb like '001%'", " and K.ckdh>='002' and K.ckdh<='003'"},
            {"", "", "003", "外仓", "", "A", "B", false, {"003"}, " and K.ckdh='003'",
             " and P.item>='A' and P.item<='B'", " and K.ckdh='003' and K.cksl<>0"},
        };
        for (const Case &c : cases) {
            // Every input is set for every case, so no condition carries over from the case
            // before.
            window->WarehouseCode1 = c.from;
            window->cbedtck1->setText(c.fromName);
            window->WarehouseCode2 = c.to;
            window->cbedtck2->setText(c.toName);
            window->CategoryCode1 = c.category;
            window->edtlb1->setText(c.category.isEmpty() ? QString() : QStringLiteral("上装"));
            window->edthh1->setText(c.item1);
            window->edthh2->setText(c.item2);
            window->cxCheckBox1->setChecked(c.zeroStock);
            window->BtnSearch->click();
            QCOMPARE(app.messages().texts(), QStringList());
            QStringList actual = windowRows(window);
            // Guards against both sides being empty, which would compare equal and prove nothing;
            // the message names the case's warehouses.
            QVERIFY2(!actual.isEmpty(), qPrintable(c.codes.join(u',')));
            // Sorted here because only the set of rows is compared in the loop; the window's own
            // order is checked after it.
            actual.sort();
            QStringList expected;
            VESTRA_TRY(expected = referenceRows(upperCaseGrouping(c.codes, c.total, c.where, c.having)));
            QCOMPARE(actual, expected);
        }

        // Every warehouse, zero stock too: the order of the codes without case.
        window->WarehouseCode2.clear();
        window->cbedtck2->clear();
        window->CategoryCode1.clear();
        window->edtlb1->clear();
        window->edthh1->clear();
        window->edthh2->clear();
        window->cxCheckBox1->setChecked(true);
        window->BtnSearch->click();
        // Upper-cased because the group may show any of its spellings, as with a100 or ab1.
        QStringList items = columnValues(window, "产品型号");
        for (QString &item : items)
            item = item.toUpper();
        QCOMPARE(items, QStringList({"A100", "A_1", "AB1", "B200", "GONE"}));
        // The totals follow the per-group sums: A100 7, A_1 3, AB1 1, B200 4 and GONE 6.
        QCOMPARE(columnValues(window, "总计"), QStringList({"7.00", "3.00", "1.00", "4.00", "6.00"}));
        QVERIFY(window->closeWindow());
    }

    void goodsMovement_data() { test::addBackendRows(); }
    // The movement list: every line (two equal lines of one sale are two
    // movements), transfers as "A-到-B" found only by the issuing warehouse,
    // adjustments of every state with their cost prices; the report
    // definition rewritten so that it runs.
    void goodsMovement()
    {
        QFETCH(QString, backend);
        AppFixture app(backend);
        addShop();
        // Sale 0001 is in use (flag 1) and has two lines that differ only in xh; both must be
        // listed as separate movements.
        exec("insert into xsdzb (xsdh,ckdh,djrq,flag,checkflag) values ('202403010001','001','2024-03-01',1,'1')");
        for (int xh = 1; xh <= 2; ++xh)
            exec(QStringLiteral("insert into xsdcb (xsdh,item,cmdh,ysdh,sl,dj,xh) values "
                                "('202403010001','A100','Z01','C01',1,30,%1)").arg(xh));
        // Sale 0002 has flag 0 and is not expected in the list, unlike in the stock check, where
        // such a sale counts.
        exec("insert into xsdzb (xsdh,ckdh,djrq,flag,checkflag) values ('202403010002','001','2024-03-01',0,'1')");
        exec("insert into xsdcb (xsdh,item,cmdh,ysdh,sl,dj,xh) values ('202403010002','A100','Z01','C01',9,30,1)");
        // Receipt in 002: 10 at 2 gives an amount of 20.
        exec("insert into rkdzb (rkdh,ckdh,djrq,flag,checkflag) values ('202403020001','002','2024-03-02',1,'1')");
        exec("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,dj,xh) values ('202403020001','B200','999','999',10,2,1)");
        // Transfer from 001 to 002: 3 at 30 gives 90, shown under the route of the two names.
        exec("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,flag,checkflag) values ('202403030001','001','002','2024-03-03',1,'1')");
        exec("insert into dbdcb (dbdh,item,cmdh,ysdh,sl,dj,xh) values ('202403030001','A100','Z01','C01',3,30,1)");
        // The two adjustments have different checkflags and both are listed, priced at their cbj:
        // -2 × 12.5 = -25 and 1 × 2 = 2.
        exec("insert into pdtzzb (tzdh,ckdh,djrq,checkflag) values ('202403040001','001','2024-03-04','1')");
        exec("insert into pdtzcb (tzdh,xh,item,cmdh,ysdh,sl,cbj) values ('202403040001',1,'A100','Z01','C01',-2,12.5)");
        exec("insert into pdtzzb (tzdh,ckdh,djrq,checkflag) values ('202403050001','002','2024-03-05','2')");
        exec("insert into pdtzcb (tzdh,xh,item,cmdh,ysdh,sl,cbj) values ('202403050001',1,'B200','999','999',1,2)");

        auto *window = qobject_cast<Tfrmcxgn *>(app.openForm(QStringLiteral("frmcxgn")));
        QVERIFY(window);
        // The default period runs from 30 days before today to today.
        QCOMPARE(window->DateZZ->text(), QDate::currentDate().toString("yyyy-MM-dd"));
        QCOMPARE(window->DateKS->text(), QDate::currentDate().addDays(-30).toString("yyyy-MM-dd"));
        // All four kinds are ticked when the window opens.
        for (QCheckBox *box : {window->chkCH, window->chkRK, window->chkDB, window->ChkTZ})
            QVERIFY(box->isChecked());
        window->DateKS->setText("2024-03-01");
        window->DateZZ->setText("2024-03-31");
        window->BtnSearch->click();
        QCOMPARE(app.messages().texts(), QStringList());
        QCOMPARE(columnValues(window, "单号"), QStringList({"202403010001", "202403010001", "202403020001",
                                                            "202403030001", "202403040001", "202403050001"}));
        QCOMPARE(columnValues(window, "摘要"), QStringList({"出货", "出货", "入库", "调拨", "调整", "调整"}));
        // The transfer's warehouse text is the issuing name, "-到-" and the receiving name.
        QCOMPARE(columnValues(window, "仓库"), QStringList({"总仓", "总仓", "门店", "总仓-到-门店", "总仓", "门店"}));
        QCOMPARE(columnValues(window, "数量"), QStringList({"1.00", "1.00", "10.00", "3.00", "-2.00", "1.00"}));
        QCOMPARE(columnValues(window, "金额"), QStringList({"30.00", "30.00", "20.00", "90.00", "-25.00", "2.00"}));

        // The report definition is the movement list and runs as it stands.
        const QString report = queryText("select master_sql from reportset where report_name='产品进出报表'");
        QVERIFY(report.contains(QStringLiteral("-到-")));
        VESTRA_TRY(QCOMPARE(app.connection().exec(report).next(), true));

        // Only adjustments: both states, cost prices as unit prices.
        for (QCheckBox *box : {window->chkCH, window->chkRK, window->chkDB})
            box->setChecked(false);
        window->BtnSearch->click();
        QCOMPARE(columnValues(window, "单号"), QStringList({"202403040001", "202403050001"}));
        // For adjustments the unit price is the line's cost price.
        QCOMPARE(columnValues(window, "单价"), QStringList({"12.50", "2.00"}));

        // Filtering on the receiving warehouse does not find the transfer.
        window->chkDB->setChecked(true);
        window->ChkTZ->setChecked(false);
        // The warehouse filter takes a name; 门店 only receives the transfer, so nothing is found
        // with only transfers ticked.
        window->edtCK1->setText("门店");
        window->BtnSearch->click();
        QCOMPARE(window->MasterQuery->recordCount(), 0);
        window->edtCK1->setText("总仓");
        window->BtnSearch->click();
        QCOMPARE(columnValues(window, "单号"), QStringList({"202403030001"}));

        // Nothing ticked, and a date that is no date.
        window->chkDB->setChecked(false);
        window->BtnSearch->click();
        QCOMPARE(app.messages().texts(), QStringList({"请选择要查询的类别：出货、入库、调拨、调整中的一种或多种"}));
        window->chkDB->setChecked(true);
        // 2024 has 29 days in February, so this start date does not parse.
        window->DateKS->setText("2024-02-30");
        // Cleared first, so that only the message from this search is compared.
        app.messages().clear();
        window->BtnSearch->click();
        QCOMPARE(app.messages().texts(), QStringList({"开始日期输入错误！"}));
        QVERIFY(window->closeWindow());
    }

    void goodsMovementMatchesPerLineLookups_data() { test::addBackendRows(); }
    // The movement list reads names by joins: it gives the rows the plain
    // per-line look-ups give, also for codes that name nothing (a product
    // not in the archive, a unit, size, colour or warehouse not in its
    // table), a document without lines and a line without a product.
    void goodsMovementMatchesPerLineLookups()
    {
        QFETCH(QString, backend);
        AppFixture app(backend);
        addShop();
        // B200's unit code now names no row in the unit table.
        exec("update cpda set dwdh='XX' where item='B200'");
        exec("insert into xsdzb (xsdh,ckdh,djrq,flag,checkflag) values ('202403010001','001','2024-03-01',1,'1')");
        // Codes in lower case, a product not in the archive with an unknown size and colour, and a
        // line whose columns are all null.
        exec("insert into xsdcb (xsdh,item,cmdh,ysdh,sl,dj,xh) values ('202403010001','a100','z01','c01',1,30,1)");
        exec("insert into xsdcb (xsdh,item,cmdh,ysdh,sl,dj,xh) values ('202403010001','GONE','Z09','C09',2,5,2)");
        exec("insert into xsdcb (xsdh,item,cmdh,ysdh,sl,dj,xh) values ('202403010001',NULL,NULL,NULL,NULL,NULL,3)");
        // A sale header in unknown warehouse 009 with no lines; the left join still gives it one
        // row with null line columns.
        exec("insert into xsdzb (xsdh,ckdh,djrq,flag,checkflag) values ('202403010002','009','2024-03-01',1,'1')");
        exec("insert into rkdzb (rkdh,ckdh,djrq,flag,checkflag) values ('202403020001','002','2024-03-02',1,'1')");
        exec("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,dj,xh) values ('202403020001','B200','999','999',10,2,1)");
        // One transfer goes to an unknown warehouse and the other runs from 002 to 001. Together
        // with 3 sale lines, the sale without lines, the receipt and the adjustment they make 8
        // rows.
        exec("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,flag,checkflag) values ('202403030001','001','009','2024-03-03',1,'1')");
        exec("insert into dbdcb (dbdh,item,cmdh,ysdh,sl,dj,xh) values ('202403030001','A100','Z01','C01',3,30,1)");
        exec("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,flag,checkflag) values ('202403030002','002','001','2024-03-03',1,'1')");
        exec("insert into dbdcb (dbdh,item,cmdh,ysdh,sl,dj,xh) values ('202403030002','B200','999','999',1,2,1)");
        exec("insert into pdtzzb (tzdh,ckdh,djrq,checkflag) values ('202403040001','003','2024-03-04','1')");
        exec("insert into pdtzcb (tzdh,xh,item,cmdh,ysdh,sl,cbj) values ('202403040001',1,'A100','Z01','C01',-2,12.5)");

        // SQL Server joins strings with +, the other backends with ||.
        const bool plus = app.connection().backend() == db::Backend::SqlServer;
        const QString join = plus ? QStringLiteral("+") : QStringLiteral("||");
        // The reference reads every name by its own subquery per line. The left outer join keeps
        // headers without lines, and every kind except adjustments is limited to flag = 1.
        const auto lookedUp = [&](const char *header, const char *lines, const char *number, const char *price,
                                  const QString &kind, const QString &warehouse, bool inUseOnly) -> QString {
            return QStringLiteral("select (select cplb from cpda where item=D.item) as cplb,M.djrq as cxrq,item,"
                                  "(SELECT PM FROM CPDA C WHERE C.ITEM=D.ITEM) as pmgg,"
                                  "(SELECT MC FROM DW WHERE DH=(SELECT DWDH FROM CPDA C WHERE C.ITEM=D.ITEM)) AS dwmc,"
                                  "(select Y.mc from ys Y where Y.dh=D.ysdh) as cxysmc,"
                                  "(select mc from cm M where M.dh=D.cmdh) as cxcmmc,"
                                  "sl as cxsl,%1 as cxdj,(sl * %1) as cxje,%2 as ckmc,'%3' as cxzy,M.%4 as cxdh "
                                  "from %5 M left outer join %6 D on M.%4 = D.%4")
                       .arg(QLatin1String(price), warehouse, kind, QLatin1String(number), QLatin1String(header),
                            QLatin1String(lines))
                   + (inUseOnly ? QStringLiteral(" where M.flag = 1") : QString());
        };
        const QString name = QStringLiteral("(select mc from ck C where C.dh=M.ckdh)");
        const QString route = QStringLiteral("(select mc from ck C where C.dh=M.ckdh1)") + join + QStringLiteral("'-到-'")
                              + join + QStringLiteral("(select mc from ck C where C.dh=M.ckdh2)");
        const QString reference = QStringList{lookedUp("xsdzb", "xsdcb", "xsdh", "dj", QStringLiteral("出货"), name, true),
                                              lookedUp("rkdzb", "rkdcb", "rkdh", "dj", QStringLiteral("入库"), name, true),
                                              lookedUp("dbdzb", "dbdcb", "dbdh", "dj", QStringLiteral("调拨"), route, true),
                                              lookedUp("pdtzzb", "pdtzcb", "tzdh", "cbj", QStringLiteral("调整"), name, false)}
                                      .join(QStringLiteral(" union all "));

        const auto rows = [&](const QString &movements) {
            const QString columns = QStringLiteral("cplb,cxrq,item,pmgg,dwmc,cxysmc,cxcmmc,cxsl,cxdj,cxje,ckmc,cxzy,cxdh");
            // Both statements are wrapped to the same column list and sorted on all columns, so
            // their own row order does not matter.
            QSqlQuery q = app.connection().exec(QStringLiteral("select %1 from (%2) M order by %1").arg(columns, movements));
            QStringList result;
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i) {
                    const QVariant v = q.value(i);
                    values << (v.isNull() ? QStringLiteral("<null>")
                               : i >= 7 && i <= 9 ? db::Decimal::fromVariant(v).toString(2)
                                                  : v.toString());
                }
                result << values.join(QLatin1Char('|'));
            }
            return result;
        };

        auto *window = qobject_cast<Tfrmcxgn *>(app.openForm(QStringLiteral("frmcxgn")));
        QVERIFY(window);
        QStringList expected, actual;
        VESTRA_TRY(expected = rows(reference));
        // MovementUnion is the statement the window itself runs.
        VESTRA_TRY(actual = rows(window->MovementUnion()));
        QCOMPARE(actual.size(), 8);
        QCOMPARE(actual, expected);
        QVERIFY(window->closeWindow());
    }

    void stockCheck_data() { test::addBackendRows(); }
    // The check lists the stock rows that disagree, with their movements;
    // lines without a stock row and rows without a quantity are not listed.
    // The repair writes the recomputed quantities, after which the check
    // finds nothing. The supplier's code is also a customer's.
    void stockCheck()
    {
        QFETCH(QString, backend);
        AppFixture app(backend);
        addShop();
        // A customer now shares code S001 with the supplier; the check must still report the
        // supplier's name.
        exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S001','1','客户丙',1)");
        // A100 in 001: opening 10.5, received 5, sold 2, out 1, adjusted -1
        // (audited; an entered one of 100 does not count): 11.5, the row says 9.
        exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('001','A100','Z01','C01',9,10.5)");
        exec("insert into rkdzb (rkdh,ckdh,flag,checkflag) values ('202403020001','001',1,'2')");
        exec("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,xh) values ('202403020001','A100','Z01','C01',5,1)");
        exec("insert into xsdzb (xsdh,ckdh,flag,checkflag) values ('202403010001','001',0,'1')");
        exec("insert into xsdcb (xsdh,item,cmdh,ysdh,sl,xh) values ('202403010001','A100','Z01','C01',2,1)");
        exec("insert into dbdzb (dbdh,ckdh1,ckdh2,flag,checkflag) values ('202403030001','001','002',1,'3')");
        exec("insert into dbdcb (dbdh,item,cmdh,ysdh,sl,xh) values ('202403030001','A100','Z01','C01',1,1)");
        exec("insert into pdtzzb (tzdh,ckdh,checkflag) values ('202403040001','001','2')");
        exec("insert into pdtzcb (tzdh,xh,item,cmdh,ysdh,sl) values ('202403040001',1,'A100','Z01','C01',-1)");
        exec("insert into pdtzzb (tzdh,ckdh,checkflag) values ('202403050001','001','1')");
        exec("insert into pdtzcb (tzdh,xh,item,cmdh,ysdh,sl) values ('202403050001',1,'A100','Z01','C01',100)");
        // A100 in 002 received 1 by the transfer, its row says 1: agrees.
        exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('002','A100','Z01','C01',1)");
        // B200: in 002 no stock row (not listed); in 003 a NULL quantity (not listed).
        exec("insert into rkdzb (rkdh,ckdh,flag,checkflag) values ('202403020002','002',1,'1')");
        // B200's receipt into 002 has no stock row to compare against, and the repair does not
        // create one.
        exec("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,xh) values ('202403020002','B200','999','999',4,1)");
        exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('003','B200','999','999',null,3)");

        auto *window = qobject_cast<Tfrmcheckcpkc *>(app.openForm(QStringLiteral("frmcheckcpkc")));
        QVERIFY(window);
        // No check has run yet, so the count starts at 0, and the repair refuses with a message.
        QCOMPARE(window->LBCount->text(), QStringLiteral("0"));
        window->BtnUpdate->click();
        QCOMPARE(app.messages().texts(), QStringList({"请先执行检测！"}));

        app.messages().clear();
        window->BtnCheck->click();
        QCOMPARE(app.messages().texts(), QStringList({"已完成库存检测！"}));
        QCOMPARE(window->LBCount->text(), QStringLiteral("1"));
        // The finished check leaves its bar full, not back at 0 %.
        QVERIFY(window->ProgressBar1->maximum() > 0);
        QCOMPARE(window->ProgressBar1->value(), window->ProgressBar1->maximum());
        // The dataset of the check, holding its single listed row.
        db::DataSet *rows = window->AdoCheck;
        const auto value = [rows](const char *field) { return rows->fieldByName(QLatin1String(field))->asString(); };
        const auto number = [rows](const char *field) {
            return rows->fieldByName(QLatin1String(field))->asDecimal().toString(2);
        };
        QCOMPARE(value("ckmc"), QStringLiteral("总仓"));
        QCOMPARE(value("item"), QStringLiteral("A100"));
        QCOMPARE(value("pm"), QStringLiteral("衬衫"));
        QCOMPARE(value("ysmc"), QStringLiteral("红"));
        QCOMPARE(value("cmmc"), QStringLiteral("S"));
        QCOMPARE(value("cplbmc"), QStringLiteral("上装"));
        QCOMPARE(value("csmc"), QStringLiteral("供应商甲"));
        const QStringList figures = {number("qckcsl"), number("rksl"), number("dcsl"), number("dlsl"),
                                     number("xssl"),   number("tzsl"), number("sjcksl"), number("cksl")};
        // In order: opening, received, transferred out of 001 (1), transferred into 001 (0), sold,
        // adjusted, the recomputed 11.5 and the stored 9.
        QCOMPARE(figures, QStringList({"10.50", "5.00", "1.00", "0.00", "2.00", "-1.00", "11.50", "9.00"}));
        QCOMPARE(window->DBGridEh1->column(6)->caption(), QStringLiteral("存货数量\n期初"));

        // Written as a plain decimal whatever the workstation's number format.
        const QLocale locale;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        app.messages().clear();
        // Answers the confirmation question with Yes.
        app.messages().answer(forms::Answer::Yes);
        window->BtnUpdate->click();
        QLocale::setDefault(locale);
        QCOMPARE(app.messages().texts(), QStringList({"确实要更新差异数据!", "更新操作成功!"}));
        QCOMPARE(stock("001", "A100"), QStringLiteral("11.5"));
        // After a repair the count is back at 0, as no row is left listed.
        QCOMPARE(window->LBCount->text(), QStringLiteral("0"));
        QCOMPARE(queryText("select count(*) from cpkc where ckdh='002' and item='B200'"), QStringLiteral("0"));
        // queryText gives an empty string for the NULL quantity, which the repair left as it was.
        QVERIFY(queryText("select cksl from cpkc where ckdh='003'").isEmpty()); // still NULL

        // Nothing listed: the repair does nothing and asks nothing.
        app.messages().clear();
        // With nothing listed the repair neither asks nor reports.
        window->BtnUpdate->click();
        QCOMPARE(app.messages().texts(), QStringList());
        QVERIFY(window->closeWindow());
    }

    void failedCheckRepairsNothing_data() { test::addBackendRows(); }
    // A check that fails shows nothing, and the repair then asks nothing and
    // writes nothing: neither after a first check that failed nor after one
    // that completed before it.
    void failedCheckRepairsNothing()
    {
        QFETCH(QString, backend);
        AppFixture app(backend);
        addShop();
        // Stock 3 against an opening of 5 with no movements, so a completed check lists exactly
        // this row.
        exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('001','A100','Z01','C01',3,5)");
        auto *window = qobject_cast<Tfrmcheckcpkc *>(app.openForm(QStringLiteral("frmcheckcpkc")));
        QVERIFY(window);
        // Renaming the colour table makes the check's colour look-up fail; it is renamed back
        // right after the click.
        const auto breakNames = [&] { exec("alter table ys rename to ys_away"); };
        const auto mendNames = [&] { exec("alter table ys_away rename to ys"); };
        // The names are restored before the assertions, so the table is back even if one of them
        // fails; a failing QCOMPARE inside the lambda leaves only the lambda.
        const auto failingCheck = [&] {
            breakNames();
            app.messages().clear();
            window->BtnCheck->click();
            mendNames();
            QCOMPARE(app.messages().texts().size(), 1);
            // Exactly one message, and it is not the completion message.
            QVERIFY(!app.messages().texts()[0].contains(QStringLiteral("已完成库存检测！")));
            QCOMPARE(window->LBCount->text(), QStringLiteral("0"));
            QCOMPARE(window->AdoCheck->recordCount(), 0);
        };
        const auto repairDoesNothing = [&] {
            app.messages().clear();
            app.messages().answer(forms::Answer::Yes);
            window->BtnUpdate->click();
            QCOMPARE(app.messages().texts(), QStringList({"请先执行检测！"}));
            QCOMPARE(stock("001", "A100"), QStringLiteral("3"));
        };

        failingCheck();
        repairDoesNothing();

        // A completed check lists the row first, so the next failing check must clear what this
        // one listed.
        window->BtnCheck->click();
        QCOMPARE(window->LBCount->text(), QStringLiteral("1"));
        failingCheck();
        repairDoesNothing();
        QVERIFY(window->closeWindow());
    }

    void warehouseCodesOfAnyCharacter_data() { test::addBackendRows(); }
    // Warehouse codes with '-', '.' and a quote each get their column,
    // captioned with the warehouse's name, alone or in a range.
    void warehouseCodesOfAnyCharacter()
    {
        QFETCH(QString, backend);
        AppFixture app(backend);
        addShop();
        const QStringList codes = {"A-1", "B.2", "C'3"};
        const QStringList names = {"甲仓", "乙仓", "丙仓"};
        for (int i = 0; i < codes.size(); ++i) {
            // QuotedStr turns each code into an SQL literal, which the code holding a quote needs.
            exec(QStringLiteral("insert into ck (dh,mc,flag) values (%1,'%2',1)").arg(db::QuotedStr(codes[i]), names[i]));
            // Stock 2, 3 and 4 for A-1, B.2 and C'3.
            exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values (%1,'A100','Z01','C01',%2)")
                     .arg(db::QuotedStr(codes[i]))
                     .arg(i + 2));
        }
        auto *window = qobject_cast<Tfrmcpkccx *>(app.openForm(QStringLiteral("frmcpkccx")));
        QVERIFY(window);
        // Digits sort below letters ('0' is 0x30, 'A' is 0x41), so the range from A-1 to C'3
        // leaves out 001 to 003 and takes the three new warehouses, with a total of 2 + 3 + 4 = 9.
        window->WarehouseCode1 = "A-1";
        window->cbedtck1->setText("甲仓");
        window->WarehouseCode2 = "C'3";
        window->cbedtck2->setText("丙仓");
        window->BtnSearch->click();
        QCOMPARE(app.messages().texts(), QStringList());
        QCOMPARE(captions(window), QStringList({"产品型号", "品名规格", "颜色", "尺码", "甲仓", "乙仓", "丙仓", "总计",
                                                "成本价", "存货金额"}));
        QCOMPARE(columnValues(window, "甲仓"), QStringList({"2.00"}));
        QCOMPARE(columnValues(window, "乙仓"), QStringList({"3.00"}));
        QCOMPARE(columnValues(window, "丙仓"), QStringList({"4.00"}));
        QCOMPARE(columnValues(window, "总计"), QStringList({"9.00"}));

        // Each code as the only bound must still give its own column, captioned with its name and
        // holding its stock i + 2.
        for (int i = 0; i < codes.size(); ++i) {
            window->WarehouseCode1 = codes[i];
            window->cbedtck1->setText(names[i]);
            window->WarehouseCode2.clear();
            window->cbedtck2->clear();
            window->BtnSearch->click();
            QCOMPARE(app.messages().texts(), QStringList());
            QCOMPARE(columnValues(window, names[i]), QStringList({QString::number(i + 2) + ".00"}));
        }
        QVERIFY(window->closeWindow());
    }

    void repairKeepsLaterSales_data() { test::addBackendRows(); }
    // A sale saved by another workstation between the check and the repair
    // changed the row: the repair leaves that row alone (writing the figure
    // of the check would lose the sale) and the new check lists it with the
    // figure that now holds. A repair that fails changes nothing and says so.
    void repairKeepsLaterSales()
    {
        QFETCH(QString, backend);
        AppFixture app(backend);
        addShop();
        // Both rows disagree with their openings, 3 against 5 and 1 against 2, so the check lists
        // 2.
        exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('001','A100','Z01','C01',3,5)");
        exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('001','B200','999','999',1,2)");
        auto *window = qobject_cast<Tfrmcheckcpkc *>(app.openForm(QStringLiteral("frmcheckcpkc")));
        QVERIFY(window);
        window->BtnCheck->click();
        QCOMPARE(window->LBCount->text(), QStringLiteral("2"));

        // Another workstation sells one A100 (line and stock in one go).
        const auto other = app.database().openSecondConnection();
        other->beginTransaction();
        VESTRA_TRY(other->exec("insert into xsdzb (xsdh,ckdh,flag,checkflag) values ('202403010001','001',1,'1')"));
        VESTRA_TRY(other->exec("insert into xsdcb (xsdh,item,cmdh,ysdh,sl,xh) values ('202403010001','A100','Z01','C01',1,1)"));
        // A100's stored quantity drops to 2, while the check saw 3.
        VESTRA_TRY(other->exec("update cpkc set cksl=cksl-1 where ckdh='001' and item='A100'"));
        other->commit();

        app.messages().clear();
        app.messages().answer(forms::Answer::Yes);
        // The repair writes only rows whose stored quantity is still what the check saw: B200
        // becomes 2, and A100 is left at 2, so the success message counts 1 row.
        window->BtnUpdate->click();
        const QStringList texts = app.messages().texts();
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts[1].startsWith(QStringLiteral("更新操作成功!")) && texts[1].contains(QStringLiteral("1 条")),
                 qPrintable(texts[1]));
        QCOMPARE(stock("001", "A100"), QStringLiteral("2")); // the sale is kept
        QCOMPARE(stock("001", "B200"), QStringLiteral("2"));
        QCOMPARE(window->LBCount->text(), QStringLiteral("1"));
        // The new check lists A100 with 5 − 1 sold = 4 against the stored 2.
        QCOMPARE(window->AdoCheck->fieldByName("sjcksl")->asDecimal(), db::Decimal(4));

        // A row the server refuses to write: the repair fails as a whole.
        exec("update cpkc set cksl=0 where item='B200'");
        window->BtnCheck->click();
        QCOMPARE(window->LBCount->text(), QStringLiteral("2"));
        db::Connection &c = app.connection();
        // Each branch installs a trigger that rejects updates to B200's rows: a plpgsql function
        // on PostgreSQL, a raise(abort) trigger on the other backends.
        if (c.backend() == db::Backend::PostgreSQL) {
            c.execNative("create function refuse_update() returns trigger language plpgsql as "
                         "$$ begin raise exception 'refused'; end $$");
            c.execNative("create trigger refuse before update on cpkc for each row when (old.item = 'B200') "
                         "execute function refuse_update()");
        } else {
            c.execNative("create trigger refuse before update on cpkc when old.item = 'B200' "
                         "begin select raise(abort, 'refused'); end");
        }
        app.messages().clear();
        app.messages().answer(forms::Answer::Yes);
        // The update of B200 fails, and A100 is not written either, staying at 2, so the repair
        // succeeds or fails as a whole.
        window->BtnUpdate->click();
        QCOMPARE(app.messages().texts().size(), 2);
        QVERIFY2(app.messages().texts()[1].startsWith(QStringLiteral("更新差异时出错")),
                 qPrintable(app.messages().texts()[1]));
        QCOMPARE(stock("001", "A100"), QStringLiteral("2"));
        QCOMPARE(stock("001", "B200"), QStringLiteral("0"));
        QVERIFY(window->closeWindow());
    }
};

// The class has Q_OBJECT in a .cpp file, so the generated moc file is included at its end.
QTEST_MAIN(TestStockQueries)
#include "tst_stockqueries.moc"
