/*
 * Checks the caption dictionary in sjzdcb on each backend row from test::addBackendRows. It covers
 * field-to-caption look-ups in both directions and how statements, dataset posts and rolled-back
 * transactions on the connection reach later reads. It also covers which row wins when a field
 * sits in several tables, and the select statements and dataset labels built from captions. Each
 * test builds its own SharedDataModule for the fetched backend, and cleanup calls destroyDMPublic
 * after every test function, so dictionary edits in one test never reach the next.
 */
#include "common/captions.h"
#include "common/udmpublic.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "shareddatamodule.h"

#include <QSqlRecord>
#include <QtTest>

using namespace vestra;
using vestra::test::SharedDataModule;

namespace {

// Runs the statement and returns the column names the server reports, so a caption alias is
// checked after the server's own parsing, not just as text.
QStringList columnNames(db::Connection &connection, const QString &statement)
{
    QSqlQuery q = connection.exec(statement);
    QStringList names;
    for (int i = 0; i < q.record().count(); ++i)
        names << q.record().fieldName(i);
    return names;
}

} // namespace

class TestCaptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test function and each data row, so nothing built for one backend carries
    // into the next.
    void cleanup() { destroyDMPublic(); }

    void fieldCaptionAndBack_data() { test::addBackendRows(); }
    void fieldCaptionAndBack()
    {
        QFETCH(QString, backend);
        SharedDataModule module(backend);
        VESTRA_TRY(QCOMPARE(FieldCaption("ITEM"), QStringLiteral("产品型号")));
        VESTRA_TRY(QCOMPARE(FieldCaption("pm"), QStringLiteral("品名规格")));
        // An unknown field or caption gives an empty string rather than failing.
        VESTRA_TRY(QCOMPARE(FieldCaption("nosuchfield"), QString()));
        VESTRA_TRY(QCOMPARE(CaptionField("品名规格"), QStringLiteral("pm")));
        VESTRA_TRY(QCOMPARE(CaptionField("没有这个标题"), QString()));

        // The dictionary window changes a caption: the next reads see it.
        VESTRA_TRY(module.connection().exec("update sjzdcb set dcompontcaption = '品名' where fieldname = 'pm'"));
        // Here a raw update is followed by an explicit cache clear, whereas
        // dictionaryWritesClearTheCache expects reads to follow writes without one.
        InvalidateCaptionCache();
        VESTRA_TRY(QCOMPARE(FieldCaption("pm"), QStringLiteral("品名")));
        VESTRA_TRY(QCOMPARE(CaptionField("品名"), QStringLiteral("pm")));
    }

    // Every write of the dictionary on the connection is seen by the next
    // caption read: a statement, a dataset's post (the dictionary window),
    // a caption added at run time; a rolled-back edit is forgotten again.
    void dictionaryWritesClearTheCache_data() { test::addBackendRows(); }
    void dictionaryWritesClearTheCache()
    {
        QFETCH(QString, backend);
        SharedDataModule module(backend);
        db::Connection &c = module.connection();
        // Reading before the insert puts the miss in whatever cache there is, so the next read
        // proves the insert cleared it.
        VESTRA_TRY(QCOMPARE(FieldCaption("ck01"), QString()));
        VESTRA_TRY(c.exec("insert into sjzdcb (tablename, fieldname, dcompontcaption, flag) values ('cpkc', 'ck01', '总店', 1)"));
        // Look-up ignores the case of the field name: CK01 finds the row inserted as ck01.
        VESTRA_TRY(QCOMPARE(FieldCaption("CK01"), QStringLiteral("总店")));
        VESTRA_TRY(QCOMPARE(CaptionField("总店"), QStringLiteral("ck01")));

        db::DataSet dictionary(&c);
        dictionary.setSql("select tablename, fieldname, dcompontcaption from sjzdcb where fieldname = 'ck01'");
        VESTRA_TRY(dictionary.open());
        // Editing through a DataSet post instead of exec checks that this path also reaches the
        // next read.
        dictionary.edit();
        dictionary.fieldByName("dcompontcaption")->setAsString("一店");
        VESTRA_TRY(dictionary.post());
        VESTRA_TRY(QCOMPARE(FieldCaption("ck01"), QStringLiteral("一店")));

        c.beginTransaction();
        VESTRA_TRY(c.exec("update sjzdcb set dcompontcaption = '二店' where fieldname = 'ck01'"));
        // Inside the transaction the uncommitted caption is already seen; after the rollback 一店
        // must return, so nothing cached during the transaction outlives it.
        VESTRA_TRY(QCOMPARE(FieldCaption("ck01"), QStringLiteral("二店")));
        c.rollback();
        VESTRA_TRY(QCOMPARE(FieldCaption("ck01"), QStringLiteral("一店")));

        VESTRA_TRY(c.exec("delete from sjzdcb where fieldname = 'ck01'"));
        VESTRA_TRY(QCOMPARE(FieldCaption("ck01"), QString()));
    }

    // A field named in several tables takes the caption of its first
    // shipped row (dj: 成本价 of rkdcb before 销售单价 of xsdcb and dbdcb),
    // whatever the edits of those rows (a server may move an edited row).
    void firstRowWinsAfterEdits_data() { test::addBackendRows(); }
    void firstRowWinsAfterEdits()
    {
        QFETCH(QString, backend);
        SharedDataModule module(backend);
        db::Connection &c = module.connection();
        VESTRA_TRY(QCOMPARE(FieldCaption("dj"), QStringLiteral("成本价")));
        VESTRA_TRY(c.exec("update sjzdcb set dcompontcaption = '进货成本价' where tablename = 'rkdcb' and fieldname = 'dj'"));
        VESTRA_TRY(QCOMPARE(FieldCaption("dj"), QStringLiteral("进货成本价")));
        // Setting flag to 0 and then back to 1 for every dj row means each dj row has been
        // updated; the rkdcb caption must still be the one returned.
        VESTRA_TRY(c.exec("update sjzdcb set flag = 0 where tablename = 'rkdcb' and fieldname = 'dj'"));
        VESTRA_TRY(c.exec("update sjzdcb set flag = 1 where fieldname = 'dj'"));
        VESTRA_TRY(QCOMPARE(FieldCaption("dj"), QStringLiteral("进货成本价")));
        // The caption names the first such row's field, also for the reverse look-up.
        VESTRA_TRY(c.exec("update sjzdcb set dcompontcaption = '价' where fieldname in ('dj', 'lsj')"));
        // Which field wins is not asserted, only that the answer stays the same after the bz
        // update rewrites every matching row.
        const QString first = CaptionField("价");
        VESTRA_TRY(c.exec("update sjzdcb set bz = 'x' where dcompontcaption = '价'"));
        VESTRA_TRY(QCOMPARE(CaptionField("价"), first));
    }

    void tableCaptionSelect_data() { test::addBackendRows(); }
    void tableCaptionSelect()
    {
        QFETCH(QString, backend);
        SharedDataModule module(backend);

        // One item per dictionary row, in whatever order the server gives them.
        QString statement;
        VESTRA_TRY(statement = TableCaptionSelect("dw"));
        QVERIFY(statement.startsWith("select ") && statement.endsWith(" from dw"));
        // Cuts the 7 characters of "select " and the 8 of " from dw", leaving the comma-joined
        // items; sorting removes the server's order.
        QStringList items = statement.mid(7, statement.size() - 7 - 8).split(',');
        items.sort();
        QCOMPARE(items, (QStringList{"bz as 备注", "checkflag as 审核标识", "dh as 代号", "flag as 使用标识", "mc as 单位名称"}));
        QStringList names;
        VESTRA_TRY(names = columnNames(module.connection(), statement));
        names.sort();
        QCOMPARE(names, (QStringList{"代号", "使用标识", "单位名称", "备注", "审核标识"}));

        // A caption that is no plain name ("折扣(%)") still makes a statement that runs.
        VESTRA_TRY(module.connection().exec(
            "update sjzdcb set dcompontcaption = '备注(%)' where tablename = 'dw' and fieldname = 'bz'"));
        VESTRA_TRY(statement = TableCaptionSelect("dw"));
        VESTRA_TRY(names = columnNames(module.connection(), statement));
        QVERIFY(names.contains("备注(%)"));

        // A table with no dictionary rows yields only "select ", with no items and no from clause.
        VESTRA_TRY(QCOMPARE(TableCaptionSelect("nosuchtable"), QStringLiteral("select ")));
    }

    void applyFieldCaptions_data() { test::addBackendRows(); }
    void applyFieldCaptions()
    {
        QFETCH(QString, backend);
        SharedDataModule module(backend);
        db::Connection &c = module.connection();
        // These three edits set up the table below: flag NULL and flag 0 both hide a field, and
        // fieldlength 12 becomes the size of mc.
        VESTRA_TRY(c.exec("update sjzdcb set flag = NULL where tablename = 'dw' and fieldname = 'bz'"));
        VESTRA_TRY(c.exec("update sjzdcb set flag = 0 where tablename = 'dw' and fieldname = 'checkflag'"));
        VESTRA_TRY(c.exec("update sjzdcb set fieldlength = 12 where tablename = 'dw' and fieldname = 'mc'"));

        db::DataSet dataSet(&c);
        dataSet.setSql("select dh, mc, bz, checkflag, 1 as extra from dw where flag = 1");
        VESTRA_TRY(dataSet.open());
        VESTRA_TRY(ApplyQueryCaptions(dataSet));
        // ApplyQueryCaptions leaves the dataset closed, yet its fields already carry the captions
        // checked next.
        QVERIFY(!dataSet.isActive());

        struct Expected {
            const char *field;
            QString label;
            bool visible;
        };
        const QList<Expected> expected = {
            {"dh", "代号", true},
            {"mc", "单位名称", true},
            {"bz", "备注", false},         // flag NULL hides
            {"checkflag", "审核标识", false}, // flag 0 hides
            {"extra", "extra", true},       // no dictionary row: untouched
        };
        auto check = [&](db::DataSet &ds) {
            for (const Expected &e : expected) {
                const db::Field *field = ds.findField(e.field);
                QVERIFY2(field, e.field);
                QCOMPARE(field->displayLabel(), e.label);
                QVERIFY2(field->isVisible() == e.visible, e.field);
            }
            // Only mc had its fieldlength changed, so only its size is compared.
            QCOMPARE(ds.fieldByName("mc")->size(), 12);
        };
        check(dataSet);
        VESTRA_TRY(dataSet.open()); // the captions stay for the open dataset
        check(dataSet);

        // A dataset never opened gets its fields from the statement.
        db::DataSet fresh(&c);
        fresh.setSql("select dh, mc, bz, checkflag, 1 as extra from dw");
        // The table is named here, and the fields come from the statement without opening the
        // dataset, as the isActive check expects.
        VESTRA_TRY(ApplyFieldCaptions(fresh, "dw"));
        QVERIFY(!fresh.isActive());
        check(fresh);
    }

    void captionSelectRuns_data() { test::addBackendRows(); }
    void captionSelectRuns()
    {
        QFETCH(QString, backend);
        SharedDataModule module(backend);
        db::Connection &c = module.connection();
        VESTRA_TRY(c.exec("insert into dw (dh, mc) values ('01', '件')"));
        VESTRA_TRY(c.exec("insert into cpda (item, pm, dwdh, zk) values ('a1', '衬衫', '01', 85)"));
        // A column without any caption keeps its own name.
        VESTRA_TRY(c.exec("delete from sjzdcb where fieldname = 'dwdh'"));
        // The cache is cleared by hand after the delete, so this test does not depend on write
        // tracking.
        InvalidateCaptionCache();

        QString statement;
        VESTRA_TRY(statement = CaptionSelect(
                       "select D.item, D.pm, W.mc, D.dwdh, D.zk from cpda D left join dw W on W.dh = D.dwdh where D.item = 'a1'"));
        // The whole statement comes back in upper case, literal 'A1' included. Each column gets an
        // alias: its caption; its own name in capitals when it has none, as DWDH; and a quoted
        // alias when the caption, like 折扣(%), is not a plain name.
        QCOMPARE(statement, QStringLiteral("select D.ITEM as 产品型号, D.PM as 品名规格, W.MC as 名称, D.DWDH as DWDH, "
                                           "D.ZK as \"折扣(%)\" FROM CPDA D LEFT JOIN DW W ON W.DH = D.DWDH "
                                           "WHERE D.ITEM = 'A1'"));

        db::DataSet result(&c);
        result.setSql(statement);
        VESTRA_TRY(result.open());
        // One row found shows that the uppercased 'A1' still matches the item stored as a1 on both
        // backends.
        QCOMPARE(result.recordCount(), 1);
        QCOMPARE(result.fieldByName("产品型号")->asString(), QStringLiteral("a1"));
        QCOMPARE(result.fieldByName("名称")->asString(), QStringLiteral("件"));
        // The column aliased DWDH is found by the lower-case name dwdh.
        QCOMPARE(result.fieldByName("dwdh")->asString(), QStringLiteral("01"));
        QCOMPARE(result.fieldByName("折扣(%)")->asDecimal(), db::Decimal(85));
    }
};

QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
