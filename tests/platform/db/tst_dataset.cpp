/*
 * Runs the DataSet, MasterDetailLink and DataSource against each backend that the test support
 * lists. The checks cover reading and moving between records, parameters, optimistic and batch
 * writes, a caller's Transaction rolling back, keys exchanged inside one batch, conflicts,
 * filters, lookups, events and clones. Each backend-driven slot builds a fresh Shop, which creates
 * and seeds its tables and hands out unopened DataSets on its main connection. Shop::read and
 * Shop::otherConnection use a second connection that plays another workstation: it checks what was
 * committed, or it changes rows underneath a dataset. Slots without a backend build an in-memory
 * DataSet with addField followed by createDataSet.
 */
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/masterdetail.h"
#include "tests/support/testdb.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vestra::db;
using vestra::test::Schema;
using vestra::test::TestDatabase;

namespace {

// A small product table like cpda, a category table and a table without a key.
struct Shop {
    // Starts from Schema::Empty and creates and seeds the same four tables for whichever backend
    // the row names. Every slot constructs its own Shop, so rows written by one slot are never
    // seen by another.
    explicit Shop(const QString &backend) : db(backend, Schema::Empty)
    {
        // The seeded values are what later checks count on. The lsj values sum to 12.50 + 30 +
        // 199.99 + 0.1 = 242.59. Only A01 has a djrq. B02 has a NULL pm and a NULL flag.
        Connection &c = db.connection();
        // Written with SQL Server types; the connection maps them for the backend.
        c.exec("create table goods (item varchar(20) primary key, pm varchar(60), lsj decimal(12,2), flag bit, "
               "checkflag char(1) default '1', cplb varchar(30), selflag bit default 0, djrq datetime)");
        // The codes match the cplb of A01, A02 and B01. B02's cplb '002' matches no category, so a
        // lookup for it comes back empty.
        c.exec("create table cat (dh varchar(30) primary key, mc varchar(40))");
        // gridset has no primary key, so a row can only be found again by its old values. The
        // frmys row's NULL width is what the IS NULL case relies on.
        c.exec("create table gridset (userno varchar(6), formname varchar(40), width int)");
        // ID is assigned by the database. The table starts empty, so the first two inserted rows
        // are expected to get 1 and 2.
        c.exec("create table signin (ID int identity primary key, dh varchar(6), memo varchar(20))");
        c.exec("insert into goods (item, pm, lsj, flag, checkflag, cplb, selflag, djrq) values "
               "('A01', '衬衫', 12.50, 1, '1', '001001', 1, '2024-03-01 08:30:00')");
        // These rows leave djrq out, so it stays NULL. That is why a date filter matches only A01.
        c.exec("insert into goods (item, pm, lsj, flag, checkflag, cplb, selflag) values ('A02', 'T恤', 30, 1, '2', '001002', 0)");
        c.exec("insert into goods (item, pm, lsj, flag, checkflag, cplb, selflag) values ('B01', '皮鞋', 199.99, 0, '1', '002001', 0)");
        // B02 is the row with NULL pm and NULL flag. NULL filters, locating a NULL value and the
        // empty lookup all use it.
        c.exec("insert into goods (item, pm, lsj, flag, checkflag, cplb, selflag) values ('B02', NULL, 0.1, NULL, '1', '002', 1)");
        c.exec("insert into cat (dh, mc) values ('001001', '衬衫类'), ('001002', 'T恤类'), ('002001', '男鞋')");
        // Two rows for user 01 and one for user 02. Deleting by userno '02' therefore leaves two
        // rows.
        c.exec("insert into gridset (userno, formname, width) values ('01', 'frmck', 80), ('01', 'frmys', NULL), ('02', 'frmck', 90)");
    }

    Connection &connection() { return db.connection(); }

    // What another workstation reads.
    QVariant read(const QString &sql)
    {
        // The second connection is opened on first use and kept in other for the Shop's lifetime,
        // shared with otherConnection. Only the first column of the first row is returned.
        if (!other)
            other = db.openSecondConnection();
        QSqlQuery q = other->exec(sql);
        // An empty result yields the marker text rather than a null QVariant, so a missing row
        // shows up as a visible mismatch.
        return q.next() ? q.value(0) : QVariant(QStringLiteral("<no row>"));
    }
    Connection &otherConnection()
    {
        if (!other)
            other = db.openSecondConnection();
        return *other;
    }

    // Returns a dataset bound to the main connection with its SQL and lock mode set but not
    // opened. Callers open it, set parameters first, or attach a link. Optimistic is the default
    // mode.
    std::unique_ptr<DataSet> dataSet(const QString &sql, LockMode mode = LockMode::Optimistic)
    {
        auto ds = std::make_unique<DataSet>(&connection());
        ds->setSql(sql);
        ds->setLockMode(mode);
        return ds;
    }

    // db is declared before other, so other is destroyed first, because members are destroyed in
    // reverse order of declaration.
    TestDatabase db;
    std::unique_ptr<Connection> other;
};

// Reads one field across the visible rows by row index with value(row, index), without moving the
// current record. With a filter on, recordCount counts only the rows that pass. A NULL comes back
// as an empty string: B02's pm appears as "".
QStringList column(DataSet &ds, const QString &field)
{
    QStringList values;
    const int index = ds.fieldByName(field)->index();
    for (int row = 0; row < ds.recordCount(); ++row)
        values.append(ds.value(row, index).toString());
    return values;
}

// The optional from Decimal::parse is dereferenced without a check, so callers pass only literals
// that parse.
Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// Records what a grid model would be told.
struct Recorder : DataSetObserver {
    QStringList events;
    void dataSetAboutToReset() override { events << "aboutToReset"; }
    void dataSetReset() override { events << "reset"; }
    void rowAboutToBeInserted(int row) override { events << QStringLiteral("aboutToInsert %1").arg(row); }
    void rowInserted(int row) override { events << QStringLiteral("inserted %1").arg(row); }
    void rowAboutToBeRemoved(int row) override { events << QStringLiteral("aboutToRemove %1").arg(row); }
    void rowRemoved(int row) override { events << QStringLiteral("removed %1").arg(row); }
};

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data fills the table that its
// namesake reads with QFETCH; here each row names one backend.
class TestDataSet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row supplies a backend string, fetched below as backend.
    void readsAndBrowses_data() { vestra::test::addBackendRows(); }
    void readsAndBrowses()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        auto ds = shop.dataSet("select * from goods order by item");
        VESTRA_TRY(ds->open());
        QCOMPARE(ds->state(), DataSetState::Browse);
        QCOMPARE(ds->recordCount(), 4);
        // Field names are matched without regard to case: ITEM finds item.
        QCOMPARE(ds->fieldByName("ITEM")->type(), FieldType::String);
        QCOMPARE(ds->fieldByName("lsj")->type(), FieldType::Decimal);
        QCOMPARE(ds->fieldByName("djrq")->type(), FieldType::DateTime);
        // The stored 12.50 equals 12.5, so Decimal compares by value and not by scale.
        QCOMPARE(ds->fieldByName("lsj")->asDecimal(), dec("12.5"));
        QCOMPARE(ds->fieldByName("djrq")->asDateTime(), QDateTime(QDate(2024, 3, 1), QTime(8, 30)));
        // An unknown name throws DatabaseError. findField, used further down, returns a pointer
        // that can be tested instead.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds->fieldByName("nosuchfield"));

        QStringList seen;
        Decimal total;
        // Sum over the four rows: 12.5 + 30 + 199.99 + 0.1 = 242.59. Once next runs past B02 and
        // eof turns true, recNo still reports 4, the last record.
        for (ds->first(); !ds->eof(); ds->next()) {
            seen << ds->fieldByName("item")->asString();
            total += ds->fieldByName("lsj")->asDecimal();
        }
        QCOMPARE(seen, QStringList({"A01", "A02", "B01", "B02"}));
        QCOMPARE(total, dec("242.59"));
        QCOMPARE(ds->recNo(), 4);
        // From the eof position, prior lands on the third row, B01.
        ds->prior();
        QCOMPARE(ds->fieldByName("item")->asString(), QStringLiteral("B01"));
        // Moving ten back from record 3 stops at the first record and sets bof, rather than going
        // out of range.
        ds->moveBy(-10);
        QVERIFY(ds->bof());
        QCOMPARE(ds->recNo(), 1);
        QVERIFY(ds->fieldByName("pm")->isNull() == false);
        // B02 is last: its pm and flag are NULL while A01's pm is not.
        ds->last();
        QVERIFY(ds->fieldByName("pm")->isNull());
        QVERIFY(ds->fieldByName("flag")->isNull());

        // close drops the rows but keeps the field definitions, so findField still succeeds.
        ds->close();
        QVERIFY(!ds->isActive());
        QVERIFY(ds->findField("item")); // fields stay, with their labels
    }

    void parameters_data() { vestra::test::addBackendRows(); }
    void parameters()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        auto ds = shop.dataSet("select item from goods where cplb like :prefix and flag = :flag order by item");
        // Parameter names are listed in order of appearance, without the colon, and each name only
        // once.
        QCOMPARE(ds->paramNames(), QStringList({"prefix", "flag"}));
        ds->setParam("prefix", "001%");
        // Parameter names are matched without regard to case: FLAG sets flag.
        ds->setParam("FLAG", 1);
        VESTRA_TRY(ds->open());
        // With prefix 001% and flag 1, A01 and A02 match. B01 and B02 have other prefixes.
        QCOMPARE(column(*ds, "item"), QStringList({"A01", "A02"}));
        ds->setParam("prefix", "002%");
        ds->setParam("flag", 0);
        // requery runs the statement again with the new values. 002% with flag 0 matches only B01.
        // B02's '002' fits the prefix, but its NULL flag is not equal to 0.
        VESTRA_TRY(ds->requery());
        QCOMPARE(column(*ds, "item"), QStringList({"B01"}));
        // A parameter without a value is NULL: no row matches.
        auto unset = shop.dataSet("select item from goods where item = :item");
        VESTRA_TRY(unset->open());
        QVERIFY(unset->isEmpty());
    }

    void optimisticPostWritesAtOnce_data() { vestra::test::addBackendRows(); }
    void optimisticPostWritesAtOnce()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        auto ds = shop.dataSet("select * from goods order by item");
        VESTRA_TRY(ds->open());
        QVERIFY(ds->locate("item", "A02"));
        ds->edit();
        ds->fieldByName("lsj")->setAsDecimal(dec("28.8"));
        // The text is full of quotes, a colon name and comment and keyword text. It must come back
        // unchanged from the other connection, so post may treat none of it as SQL or as a
        // parameter.
        ds->fieldByName("pm")->setAsString("it's 'T恤' :pm -- select top 5 isnull(getdate())");
        VESTRA_TRY(ds->post());
        QCOMPARE(ds->state(), DataSetState::Browse);
        // Read through the second connection: in optimistic mode post commits at once.
        QCOMPARE(Decimal::fromVariant(shop.read("select lsj from goods where item = 'A02'")), dec("28.8"));
        QCOMPARE(shop.read("select pm from goods where item = 'A02'").toString(),
                 QStringLiteral("it's 'T恤' :pm -- select top 5 isnull(getdate())"));

        // A new row writes only what was set, so the column defaults apply.
        ds->append();
        ds->fieldByName("item")->setAsString("C01");
        // Text set on a decimal field is converted, so "5.25" is stored as a number.
        ds->fieldByName("lsj")->setAsString("5.25");
        VESTRA_TRY(ds->post());
        // checkflag and selflag were never set on C01, so the table defaults '1' and 0 apply.
        QCOMPARE(shop.read("select checkflag from goods where item = 'C01'").toString(), QStringLiteral("1"));
        QCOMPARE(shop.read("select selflag from goods where item = 'C01'").toInt(), 0);
        // The appended row stays in the list: four read plus C01.
        QCOMPARE(ds->recordCount(), 5);

        QVERIFY(ds->locate("item", "B01"));
        // The delete is written at once, and the current record moves to the following row, B02.
        VESTRA_TRY(ds->deleteRecord());
        QCOMPARE(shop.read("select count(*) from goods where item = 'B01'").toInt(), 0);
        QCOMPARE(ds->recordCount(), 4);
        QCOMPARE(ds->fieldByName("item")->asString(), QStringLiteral("B02"));

        // Cancel drops the edit and a cancelled new row.
        ds->edit();
        ds->fieldByName("pm")->setAsString("changed");
        ds->cancel();
        // cancel restores B02's value as read, which was NULL.
        QVERIFY(ds->fieldByName("pm")->isNull());
        ds->append();
        ds->cancel();
        QCOMPARE(ds->recordCount(), 4);
        // In the table: A01, A02, B02 and C01. B01 is deleted and the cancelled row was never
        // written.
        QCOMPARE(shop.read("select count(*) from goods").toInt(), 4);
    }

    void batchWritesOnlyOnUpdateBatch_data() { vestra::test::addBackendRows(); }
    void batchWritesOnlyOnUpdateBatch()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        auto ds = shop.dataSet("select * from goods order by item", LockMode::Batch);
        VESTRA_TRY(ds->open());
        // Run twice on the same dataset: once to inspect and discard the pending changes, once to
        // write them.
        const auto changeEverything = [&] {
            QVERIFY(ds->locate("item", "A01"));
            ds->edit();
            ds->fieldByName("lsj")->setAsDecimal(dec("11"));
            // In batch mode post only changes the cached rows; nothing reaches the database until
            // updateBatch.
            ds->post();
            ds->edit();
            ds->fieldByName("pm")->setAsString("衬衫2"); // a second change of the same row
            ds->post();
            QVERIFY(ds->locate("item", "B01"));
            ds->deleteRecord();
            ds->append();
            // The later updateBatch has to succeed with both the deleted B01 and this new B01
            // pending under the same key.
            ds->fieldByName("item")->setAsString("B01"); // takes the key of the deleted row
            ds->fieldByName("pm")->setAsString("新皮鞋");
            ds->post();
            ds->append();
            ds->fieldByName("item")->setAsString("TMP");
            ds->post();
            ds->deleteRecord(); // added and dropped: never written
        };
        changeEverything();
        QVERIFY(ds->hasPendingChanges());
        // Three changes pending: one update for A01 (its two posts count once), the delete of the
        // old B01 and the insert of the new one. TMP was added and dropped, so it adds nothing.
        QCOMPARE(ds->pendingChangeCount(), 3);
        // A row that is still to be inserted has no old value; oldValue returns an invalid
        // QVariant.
        QCOMPARE(ds->fieldByName("pm")->oldValue(), QVariant()); // the last row is new
        QVERIFY(ds->locate("item", "A01"));
        // oldValue is the value as read, 12.5, not the 11 of the first of the two posts.
        QCOMPARE(ds->fieldByName("lsj")->oldValue().value<Decimal>(), dec("12.5"));
        // The other connection still sees the original rows while changes are pending.
        QCOMPARE(shop.read("select pm from goods where item = 'A01'").toString(), QStringLiteral("衬衫"));
        QCOMPARE(shop.read("select pm from goods where item = 'B01'").toString(), QStringLiteral("皮鞋"));

        // cancelBatch restores the rows as read.
        ds->cancelBatch();
        QVERIFY(!ds->hasPendingChanges());
        QCOMPARE(column(*ds, "item"), QStringList({"A01", "A02", "B01", "B02"}));
        // After cancelBatch the read order and values are back, with B02's NULL pm shown as "".
        QCOMPARE(column(*ds, "pm"), QStringList({"衬衫", "T恤", "皮鞋", ""}));
        QVERIFY(ds->locate("item", "A01"));
        QCOMPARE(ds->fieldByName("lsj")->asDecimal(), dec("12.5"));

        changeEverything();
        VESTRA_TRY(ds->updateBatch());
        QVERIFY(!ds->hasPendingChanges());
        QCOMPARE(shop.read("select pm from goods where item = 'A01'").toString(), QStringLiteral("衬衫2"));
        QCOMPARE(Decimal::fromVariant(shop.read("select lsj from goods where item = 'A01'")), dec("11"));
        QCOMPARE(shop.read("select pm from goods where item = 'B01'").toString(), QStringLiteral("新皮鞋"));
        QCOMPARE(shop.read("select count(*) from goods where item = 'TMP'").toInt(), 0);
        QCOMPARE(shop.read("select count(*) from goods").toInt(), 4);
        // The cached list is not re-sorted after the write: the new B01 stays where it was
        // appended, after B02.
        QCOMPARE(column(*ds, "item"), QStringList({"A01", "A02", "B02", "B01"}));
        ds->cancelBatch(); // nothing pending: nothing changes
        // A01 keeps its written pm, and the new B01 keeps 新皮鞋.
        QCOMPARE(column(*ds, "pm"), QStringList({"衬衫2", "T恤", "", "新皮鞋"}));
    }

    void outerRollbackRestoresClientState_data() { vestra::test::addBackendRows(); }
    void outerRollbackRestoresClientState()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        Connection &c = shop.connection();

        // Optimistic: a changed record posted inside the caller's unit goes
        // back to editing with what was typed; a deleted one comes back.
        auto ds = shop.dataSet("select * from goods order by item");
        VESTRA_TRY(ds->open());
        QVERIFY(ds->locate("item", "B01"));
        {
            // A Transaction that goes out of scope without commit rolls back. The dataset's writes
            // inside it are undone, and so is its client state.
            Transaction caller(c);
            VESTRA_TRY(ds->deleteRecord());
            QVERIFY(ds->locate("item", "A02"));
            ds->edit();
            ds->fieldByName("pm")->setAsString("新T恤");
            // Inside the unit the post succeeds and the dataset is in Browse like any successful
            // post.
            VESTRA_TRY(ds->post());
            QCOMPARE(ds->state(), DataSetState::Browse);
        } // rolled back
        // After the rollback, the last posted record is back in Edit with what was typed. Its
        // oldValue is still the value as read.
        QCOMPARE(ds->state(), DataSetState::Edit);
        QCOMPARE(ds->fieldByName("item")->asString(), QStringLiteral("A02"));
        QCOMPARE(ds->fieldByName("pm")->asString(), QStringLiteral("新T恤"));
        QCOMPARE(ds->fieldByName("pm")->oldValue().toString(), QStringLiteral("T恤"));
        // The delete of B01 is undone in the list too, in its original place.
        QCOMPARE(column(*ds, "item"), QStringList({"A01", "A02", "B01", "B02"}));
        // Outside any unit, post commits.
        VESTRA_TRY(ds->post()); // saved again, this time for good
        QCOMPARE(shop.read("select pm from goods where item = 'A02'").toString(), QStringLiteral("新T恤"));
        // B01 is not deleted again: the later post writes only the A02 edit.
        QCOMPARE(shop.read("select count(*) from goods where item = 'B01'").toInt(), 1);

        // A new record posted in a rolled-back unit is new again.
        {
            Transaction caller(c);
            ds->append();
            ds->fieldByName("item")->setAsString("C01");
            VESTRA_TRY(ds->post());
        }
        QCOMPARE(ds->state(), DataSetState::Insert);
        QCOMPARE(ds->fieldByName("item")->asString(), QStringLiteral("C01"));
        // The row posted and then rolled back is still in the list, so the count is five until
        // cancel removes it.
        QCOMPARE(ds->recordCount(), 5);
        ds->cancel();
        QCOMPARE(column(*ds, "item"), QStringList({"A01", "A02", "B01", "B02"}));

        // Batch: the changes updateBatch wrote are pending again, and are
        // written by the next updateBatch; after a commit nothing is pending.
        auto lines = shop.dataSet("select * from goods order by item", LockMode::Batch);
        VESTRA_TRY(lines->open());
        QVERIFY(lines->locate("item", "A01"));
        lines->edit();
        lines->fieldByName("lsj")->setAsDecimal(dec("11"));
        lines->post();
        QVERIFY(lines->locate("item", "B02"));
        lines->deleteRecord();
        lines->append();
        lines->fieldByName("item")->setAsString("D01");
        lines->post();
        // Pending: the update of A01, the delete of B02 and the insert of D01.
        QCOMPARE(lines->pendingChangeCount(), 3);
        {
            Transaction caller(c);
            VESTRA_TRY(lines->updateBatch());
            // Inside the caller's unit the changes count as written, so nothing is pending.
            QVERIFY(!lines->hasPendingChanges());
        }
        // After the rollback all three are pending again. The list keeps D01 and still lacks B02,
        // and A01's oldValue is back to the 12.5 read.
        QCOMPARE(lines->pendingChangeCount(), 3);
        QCOMPARE(column(*lines, "item"), QStringList({"A01", "A02", "B01", "D01"}));
        QVERIFY(lines->locate("item", "A01"));
        QCOMPARE(lines->fieldByName("lsj")->oldValue().value<Decimal>(), dec("12.5"));
        // Only B02 is in the table: the delete and the insert were both undone.
        QCOMPARE(shop.read("select count(*) from goods where item in ('B02', 'D01')").toInt(), 1);
        {
            Transaction caller(c);
            VESTRA_TRY(lines->updateBatch());
            // Committed this time, so the batch stays written and nothing comes back as pending.
            VESTRA_TRY(caller.commit());
        }
        QVERIFY(!lines->hasPendingChanges());
        QCOMPARE(Decimal::fromVariant(shop.read("select lsj from goods where item = 'A01'")), dec("11"));
        QCOMPARE(shop.read("select count(*) from goods where item = 'B02'").toInt(), 0);
        QCOMPARE(shop.read("select count(*) from goods where item = 'D01'").toInt(), 1);
        lines->cancelBatch(); // nothing pending any more
        QCOMPARE(column(*lines, "item"), QStringList({"A01", "A02", "B01", "D01"}));
    }

    void failedBatchInsideCallerUndoesItself_data() { vestra::test::addBackendRows(); }
    void failedBatchInsideCallerUndoesItself()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        Connection &c = shop.connection();
        auto lines = shop.dataSet("select * from goods order by item", LockMode::Batch);
        VESTRA_TRY(lines->open());
        QVERIFY(lines->locate("item", "B01"));
        lines->deleteRecord(); // written first, then undone with the failed batch
        lines->append();
        lines->fieldByName("item")->setAsString("A01"); // a key that exists: the batch fails
        lines->post();
        {
            Transaction caller(c);
            // The caller's own write, made before the batch in the same unit.
            c.exec("update goods set pm = 'kept' where item = 'A02'");
            // The batch fails on the duplicate A01 after it has deleted B01. Only the batch's own
            // writes are undone. The caller's updates before and after it both commit.
            QVERIFY_THROWS_EXCEPTION(DatabaseError, lines->updateBatch());
            c.exec("update goods set lsj = 31 where item = 'A02'"); // the caller goes on
            VESTRA_TRY(caller.commit());
        }
        QCOMPARE(shop.read("select pm from goods where item = 'A02'").toString(), QStringLiteral("kept"));
        QCOMPARE(Decimal::fromVariant(shop.read("select lsj from goods where item = 'A02'")), dec("31"));
        // The B01 deletion written by the failed batch is undone.
        QCOMPARE(shop.read("select count(*) from goods where item = 'B01'").toInt(), 1);
        // Both changes stay pending, the delete of B01 and the insert of A01, so the user can
        // correct and retry.
        QCOMPARE(lines->pendingChangeCount(), 2);
    }

    // A save of many lines writes them a hundred to a statement: every row
    // gets its own values whatever columns it changed, a key that moves is
    // written in its turn, and a row changed elsewhere fails the whole batch.
    void largeBatchOfUpdates_data() { vestra::test::addBackendRows(); }
    void largeBatchOfUpdates()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        Connection &c = shop.connection();
        // The key is composite, (doc, xh), so renumbering a line changes part of the key.
        c.exec("create table lines (doc varchar(12), xh int, qty decimal(12,2), memo varchar(20), at datetime, "
               "primary key (doc, xh))");
        QStringList rows;
        // 250 lines of document P1. qty equals xh, memo is 单 for odd xh and NULL for even xh, and
        // every line has the same date.
        for (int xh = 1; xh <= 250; ++xh)
            rows.append(QStringLiteral("('P1', %1, %1, %2, '2024-05-01 10:00:00')")
                            .arg(xh)
                            .arg(xh % 2 ? QStringLiteral("'单'") : QStringLiteral("NULL")));
        c.exec("insert into lines (doc, xh, qty, memo, at) values " + rows.join(u','));

        auto lines = shop.dataSet("select * from lines order by doc, xh", LockMode::Batch);
        VESTRA_TRY(lines->open());
        QVERIFY(lines->locate("xh", 1));
        lines->deleteRecord();
        for (int row = 0; row < lines->recordCount(); ++row) {
            lines->setRecNo(row + 1);
            const int xh = lines->fieldByName("xh")->asInteger();
            lines->edit();
            if (xh == 2)
                lines->fieldByName("xh")->setAsInteger(1); // takes the deleted line's key
            // qty becomes xh × 10 except on multiples of 5. xh 12 gets 120; xh 10 keeps 10.
            if (xh % 5 != 0)
                lines->fieldByName("qty")->setAsDecimal(Decimal(xh * 10));
            // On multiples of 3, odd lines lose their text and even lines gain some. xh 9 goes to
            // NULL; xh 6 becomes 双6.
            if (xh % 3 == 0 && xh % 2) // text to NULL and NULL to text
                lines->fieldByName("memo")->clear();
            else if (xh % 3 == 0)
                lines->fieldByName("memo")->setAsString(QStringLiteral("双%1").arg(xh));
            // On multiples of 7 the date moves to June, day xh % 28 + 1 at 09:00. xh 14 becomes
            // 2024-06-15.
            if (xh % 7 == 0)
                lines->fieldByName("at")->setAsDateTime(QDateTime(QDate(2024, 6, xh % 28 + 1), QTime(9, 0)));
            lines->post();
        }

        // Another workstation changes one line meanwhile: nothing is written.
        QCOMPARE(shop.otherConnection().execAffected("update lines set qty = 0 where xh = 181"), 1);
        QVERIFY_THROWS_EXCEPTION(ConflictError, lines->updateBatch());
        QCOMPARE(shop.read("select count(*) from lines").toInt(), 250);
        QCOMPARE(Decimal::fromVariant(shop.read("select qty from lines where xh = 3")), Decimal(3));
        // With qty put back to 181, the value the dataset read, the next batch goes through.
        QCOMPARE(shop.otherConnection().execAffected("update lines set qty = 181 where xh = 181"), 1);

        VESTRA_TRY(lines->updateBatch());
        QVERIFY(!lines->hasPendingChanges());
        QCOMPARE(shop.read("select count(*) from lines").toInt(), 249);
        QSqlQuery check = c.exec("select xh, qty, memo, at from lines order by xh");
        for (int expected = 1; expected <= 250; ++expected) {
            if (expected == 2)
                continue;
            QVERIFY(check.next());
            const int xh = check.value(0).toInt();
            const int was = xh == 1 ? 2 : xh;
            QCOMPARE(xh, expected);
            // For number 1 (was 2) this gives qty 20. For number 5 it gives 5.
            QCOMPARE(Decimal::fromVariant(check.value(1)), Decimal(was % 5 ? was * 10 : was));
            // Lines that are not multiples of 3 keep their original memo. Multiples of 3 have it
            // swapped: 9 gives NULL, 6 gives 双6.
            const QString memo = was % 3 ? (was % 2 ? QStringLiteral("单") : QString())
                                         : (was % 2 ? QString() : QStringLiteral("双%1").arg(was));
            QCOMPARE(check.value(2).toString(), memo);
            // An empty expected memo means NULL, not an empty string.
            QCOMPARE(check.value(2).isNull(), memo.isEmpty());
            const QString at = was % 7 ? QStringLiteral("2024-05-01 10:00:00")
                                       : QStringLiteral("2024-06-%1 09:00:00").arg(was % 28 + 1, 2, 10, QChar(u'0'));
            QCOMPARE(check.value(3).toDateTime().toString("yyyy-MM-dd hh:mm:ss"), at);
        }
        // No row beyond number 250 was written.
        QVERIFY(!check.next());
    }

    // Hundreds of rows changing the same columns (a count imported into a
    // stocktaking): each row gets its own value, NULL either way, rows left
    // as they were stay out, another document's rows are not touched; a row
    // changed or deleted elsewhere fails the batch and writes nothing; a
    // batch rolled back by its caller's unit is written again, and the next
    // batch of the session finds nothing left of the one before.
    void largeBatchOfSameColumns_data() { vestra::test::addBackendRows(); }
    void largeBatchOfSameColumns()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        Connection &c = shop.connection();
        c.exec("create table counts (doc varchar(12), code varchar(20), qty decimal(12,2), memo varchar(20), "
               "primary key (doc, code))");
        QStringList rows;
        // Documents P1 and P2 get the same 300 codes, c001 to c300, with qty i (NULL on every
        // fourth) and memo m<i>. That makes 600 rows.
        for (int i = 1; i <= 300; ++i)
            for (const char *doc : {"P1", "P2"})
                rows << QStringLiteral("('%1', 'c%2', %3, 'm%4')")
                            .arg(QLatin1String(doc))
                            .arg(i, 3, 10, QLatin1Char('0'))
                            .arg(i % 4 ? QString::number(i) : QStringLiteral("NULL"))
                            .arg(i);
        c.exec("insert into counts (doc, code, qty, memo) values " + rows.join(u','));
        // Renders a document as "code qty memo" lines in code order, with - for a NULL qty, so
        // whole documents compare as lists.
        const auto stored = [&](const char *doc) {
            QStringList values;
            QSqlQuery q = c.exec(QStringLiteral("select code, qty, memo from counts where doc = '%1' order by code").arg(QLatin1String(doc)));
            while (q.next())
                values << q.value(0).toString() + u' ' + (q.value(1).isNull() ? QStringLiteral("-") : Decimal::fromVariant(q.value(1)).toString())
                              + u' ' + q.value(2).toString();
            return values;
        };
        // Snapshot of P2, the document that no batch may touch.
        const QStringList untouched = stored("P2");
        auto lines = shop.dataSet("select * from counts where doc = 'P1' order by code", LockMode::Batch);
        // Every sixth row's quantity to NULL, the others to i + 0.25 (a row
        // already NULL stays unchanged); the memo changes on every row.
        const auto change = [&](int round) {
            QStringList expected;
            for (int row = 0; row < lines->recordCount(); ++row) {
                lines->setRecNo(row + 1);
                const int i = row + 1;
                lines->edit();
                // Round 1 examples: i 6 goes from 6 to NULL, i 4 from NULL to 4.25, and i 12 stays
                // NULL.
                if (i % 6 == 0)
                    lines->fieldByName("qty")->clear();
                else
                    lines->fieldByName("qty")->setAsDecimal(Decimal(i * round) + dec("0.25"));
                lines->fieldByName("memo")->setAsString(QStringLiteral("第%1次%2").arg(round).arg(i));
                lines->post();
                // The expected rendering mirrors each change. In round 2, i 5 becomes 10.25.
                expected << QStringLiteral("c%1 %2 第%3次%4")
                                .arg(i, 3, 10, QLatin1Char('0'))
                                .arg(i % 6 ? (Decimal(i * round) + dec("0.25")).toString() : QStringLiteral("-"))
                                .arg(round)
                                .arg(i);
            }
            return expected;
        };
        VESTRA_TRY(lines->open());
        // Snapshot of P1 as read, to compare after conflicts and rollbacks.
        const QStringList before = stored("P1");
        QStringList expected = change(1);

        for (const char *elsewhere : {"update counts set qty = 7 where doc = 'P1' and code = 'c201'",
                                      "delete from counts where doc = 'P1' and code = 'c005'"}) {
            QCOMPARE(shop.otherConnection().execAffected(QLatin1String(elsewhere)), 1);
            // Either outside change, an update or a delete, fails the batch and leaves every
            // change pending.
            QVERIFY_THROWS_EXCEPTION(ConflictError, lines->updateBatch());
            QVERIFY(lines->hasPendingChanges());
            // The two documents were seeded identically, so copying P2's rows back under P1
            // restores P1 exactly as read and removes the outside change before the next attempt.
            c.exec("delete from counts where doc = 'P1'");
            c.exec("insert into counts (doc, code, qty, memo) select 'P1', code, qty, memo from counts where doc = 'P2'");
            QCOMPARE(stored("P1"), before);
        }
        {
            // Inside the caller's unit the batch is visible on this connection. When the unit ends
            // without commit, P1 returns to its read state and the changes are pending again.
            Transaction caller(c);
            VESTRA_TRY(lines->updateBatch());
            QCOMPARE(stored("P1"), expected);
        }
        QCOMPARE(stored("P1"), before);
        QVERIFY(lines->hasPendingChanges());
        // Outside any unit the same pending changes are written and stay.
        VESTRA_TRY(lines->updateBatch());
        QCOMPARE(stored("P1"), expected);

        // Round 2 compares against round 1's written values, not against the rows first read.
        expected = change(2);
        VESTRA_TRY(lines->updateBatch());
        QCOMPARE(stored("P1"), expected);
        QCOMPARE(stored("P2"), untouched);
        // Neither the failed nor the rolled-back batches leave a transaction open on the main
        // connection.
        QVERIFY(!c.inTransaction());
    }

    // Lines renumbered in any order the user caused, mixed with deleted and
    // new lines and other changes: one batch, whatever keys the lines take
    // from each other. Another document's lines stay as they were.
    void keysExchangedWithinOneBatch_data() { vestra::test::addBackendRows(); }
    void keysExchangedWithinOneBatch()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        Connection &c = shop.connection();
        c.exec("create table lines (doc varchar(12), xh int, qty decimal(12,2), memo varchar(20), primary key (doc, xh))");
        struct Case {
            const char *name;
            QList<int> numbers; // the new number of old line 1, 2, …; 0 deletes it
            QList<int> added;   // numbers of new lines
        };
        const QList<Case> cases = {
            {"swap", {2, 1, 3, 4, 5}, {}},
            {"shift up under a new first line", {2, 3, 4, 5, 6}, {1}},
            {"shift down after the first is deleted", {0, 1, 2, 3, 4}, {}},
            {"reversed", {5, 4, 3, 2, 1}, {}},
            {"by category", {1, 4, 2, 5, 3}, {}},
            {"cycle, delete and insert", {3, 0, 1, 5, 2}, {4, 6}},
        };
        for (const Case &test : cases) {
            c.exec("delete from lines");
            for (int xh = 1; xh <= 5; ++xh)
                for (const char *doc : {"P1", "P2"})
                    c.exec(QStringLiteral("insert into lines (doc, xh, qty, memo) values ('%1', %2, %3, 'L%2')")
                               .arg(QLatin1String(doc)).arg(xh).arg(xh * 10));
            auto lines = shop.dataSet("select * from lines where doc = 'P1' order by xh", LockMode::Batch);
            VESTRA_TRY(lines->open());
            QStringList expected;
            // Bookmarks are taken before any renumbering, so each old line is reached by its
            // bookmark whatever number earlier edits gave it.
            QList<Bookmark> rows;
            for (int row = 0; row < lines->recordCount(); ++row)
                rows << lines->bookmarkAt(row);
            for (int old = 1; old <= 5; ++old) {
                lines->gotoBookmark(rows.at(old - 1));
                const int number = test.numbers.at(old - 1);
                if (number == 0) {
                    lines->deleteRecord();
                    continue;
                }
                lines->edit();
                lines->fieldByName("xh")->setAsInteger(number);
                // Odd old lines also change qty to old × 10 + 1. Old 3 becomes 31, old 2 keeps 20.
                if (old % 2) // other columns change with the key
                    lines->fieldByName("qty")->setAsDecimal(Decimal(old * 10 + 1));
                lines->post();
                // The expected row is new number, qty and the memo naming the old line, such as "2
                // 20 L2" for a swap.
                expected << QStringLiteral("%1 %2 L%3").arg(number).arg(old % 2 ? old * 10 + 1 : old * 10).arg(old);
            }
            for (int number : test.added) {
                lines->append();
                lines->fieldByName("doc")->setAsString("P1");
                lines->fieldByName("xh")->setAsInteger(number);
                lines->fieldByName("qty")->setAsDecimal(Decimal(1));
                lines->fieldByName("memo")->setAsString(QStringLiteral("N%1").arg(number));
                lines->post();
                expected << QStringLiteral("%1 1 N%1").arg(number);
            }
            // The error is caught so the failure message names the case.
            try {
                lines->updateBatch();
            } catch (const DatabaseError &e) {
                QFAIL(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(test.name), e.message())));
            }
            // Sorted by the leading number, to match the stored rows read in xh order.
            std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
                return a.section(u' ', 0, 0).toInt() < b.section(u' ', 0, 0).toInt();
            });
            const auto stored = [&](const char *doc) {
                QStringList rows;
                QSqlQuery q = c.exec(QStringLiteral("select xh, qty, memo from lines where doc = '%1' order by xh").arg(QLatin1String(doc)));
                while (q.next())
                    rows << QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), Decimal::fromVariant(q.value(1)).toString(),
                                                          q.value(2).toString());
                return rows;
            };
            // On failure the message carries the case name and what P1 actually holds.
            QVERIFY2(stored("P1") == expected, qPrintable(QLatin1String(test.name) + u": " + stored("P1").join(u',')));
            // P2 shares the xh values but belongs to another doc, so none of its lines change.
            QCOMPARE(stored("P2"), (QStringList{"1 10 L1", "2 20 L2", "3 30 L3", "4 40 L4", "5 50 L5"}));
            QVERIFY(!lines->hasPendingChanges());
        }

        // Text keys, compared without case: three codes passed round, one
        // of them taken in another case.
        c.exec("insert into cat (dh, mc) values ('a1', '帽子')");
        auto codes = shop.dataSet("select * from cat order by dh", LockMode::Batch);
        VESTRA_TRY(codes->open());
        const auto rename = [&](const char *from, const char *to) {
            QVERIFY(codes->locate("mc", from));
            codes->edit();
            codes->fieldByName("dh")->setAsString(to);
            codes->post();
        };
        // The three codes rotate: 衬衫类 goes from 001001 to 001002, T恤类 from 001002 to A1, and 帽子
        // from a1 to 001001. A1 differs from a1 only in case.
        rename("衬衫类", "001002");
        rename("T恤类", "A1");
        rename("帽子", "001001");
        VESTRA_TRY(codes->updateBatch());
        QCOMPARE(shop.read("select mc from cat where dh = '001002'").toString(), QStringLiteral("衬衫类"));
        QCOMPARE(shop.read("select mc from cat where dh = 'A1'").toString(), QStringLiteral("T恤类"));
        QCOMPARE(shop.read("select mc from cat where dh = '001001'").toString(), QStringLiteral("帽子"));
        QCOMPARE(shop.read("select mc from cat where dh = '002001'").toString(), QStringLiteral("男鞋"));
        // Four categories, none duplicated or lost.
        QCOMPARE(shop.read("select count(*) from cat").toInt(), 4);

        // Two lines on one number stay a duplicate; a line changed elsewhere
        // stays a conflict. Either writes nothing.
        auto lines = shop.dataSet("select * from lines where doc = 'P1' order by xh", LockMode::Batch);
        VESTRA_TRY(lines->open());
        const auto renumber = [&](const char *line, int to) {
            QVERIFY(lines->locate("memo", line));
            lines->edit();
            lines->fieldByName("xh")->setAsInteger(to);
            lines->post();
        };
        // L5 and L1 both end on 1, while L3 leaves 1 for 2.
        renumber("L3", 2);
        renumber("L5", 1);
        renumber("L1", 1);
        try {
            lines->updateBatch();
            QFAIL("two lines on one number were written");
        } catch (const DatabaseError &e) {
            // The batch reports the clash as a DuplicateKey category, not as a conflict.
            QCOMPARE(e.category(), ErrorCategory::DuplicateKey);
        }
        // After cancelBatch only the valid exchange of L3 and L5 is pending.
        lines->cancelBatch();
        renumber("L3", 2);
        renumber("L5", 1);
        // The row that L5 was read from disappears elsewhere, which turns the exchange into a
        // conflict.
        QCOMPARE(shop.otherConnection().execAffected("delete from lines where doc = 'P1' and xh = 2"), 1);
        QVERIFY_THROWS_EXCEPTION(ConflictError, lines->updateBatch());
        // Nothing was written: L3 still holds number 1. Ten rows remain, six of P1 less the one
        // deleted elsewhere, plus five of P2.
        QCOMPARE(shop.read("select memo from lines where doc = 'P1' and xh = 1").toString(), QStringLiteral("L3"));
        QCOMPARE(shop.read("select count(*) from lines").toInt(), 10);
        QVERIFY(!c.inTransaction());
    }

    // Many new rows in one batch: each keeps its own values, a column left
    // empty takes its default (rows writing different columns share no
    // statement), and a duplicate anywhere writes none of them.
    void batchInsertsManyRows_data() { vestra::test::addBackendRows(); }
    void batchInsertsManyRows()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        auto ds = shop.dataSet("select * from goods order by item", LockMode::Batch);
        VESTRA_TRY(ds->open());
        // Every third row leaves pm empty, and every seventh leaves checkflag to its default '1'.
        // The other rows set it to '2'.
        const auto add = [&](const QString &item, int n) {
            ds->append();
            ds->fieldByName("item")->setAsString(item);
            if (n % 3 != 0)
                ds->fieldByName("pm")->setAsString(QStringLiteral("品%1").arg(n));
            ds->fieldByName("lsj")->setValue(Decimal(n).toVariant());
            if (n % 7 != 0)
                ds->fieldByName("checkflag")->setAsString("2");
            ds->post();
        };
        for (int n = 1; n <= 250; ++n)
            add(QStringLiteral("N%1").arg(n, 3, 10, QLatin1Char('0')), n);
        VESTRA_TRY(ds->updateBatch());
        QCOMPARE(shop.read("select count(*) from goods where item like 'N%'").toInt(), 250);
        // lsj is n for n = 1 to 250, so the sum is 250 × 251 / 2 = 31375.
        QCOMPARE(Decimal::fromVariant(shop.read("select sum(lsj) from goods where item like 'N%'")), Decimal(250 * 251 / 2));
        // 250 / 7 = 35 rows skipped checkflag and took the default; 250 / 3 = 83 rows have a NULL
        // pm.
        QCOMPARE(shop.read("select count(*) from goods where item like 'N%' and checkflag = '1'").toInt(), 250 / 7);
        QCOMPARE(shop.read("select count(*) from goods where item like 'N%' and pm is null").toInt(), 250 / 3);
        QCOMPARE(shop.read("select pm from goods where item = 'N250'").toString(), QStringLiteral("品250"));
        // selflag was never set, so all 250 rows carry the default 0.
        QCOMPARE(shop.read("select count(*) from goods where item like 'N%' and selflag = 0").toInt(), 250);

        for (int n = 1; n <= 150; ++n)
            add(n == 120 ? QStringLiteral("A01") : QStringLiteral("M%1").arg(n, 3, 10, QLatin1Char('0')), n);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds->updateBatch());
        QCOMPARE(shop.read("select count(*) from goods where item like 'M%'").toInt(), 0);
        // The whole batch stays pending, the failing row included.
        QCOMPARE(ds->pendingChangeCount(), 150);
    }

    void identityKeysInBatchMode_data() { vestra::test::addBackendRows(); }
    void identityKeysInBatchMode()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        auto ds = shop.dataSet("select * from signin order by ID", LockMode::Batch);
        VESTRA_TRY(ds->open());
        const auto add = [&](const char *who) {
            ds->append();
            ds->fieldByName("dh")->setAsString(who);
            ds->post();
        };
        add("001");
        add("002");
        {
            Transaction caller(shop.connection());
            // Inside the unit updateBatch fills ID with the keys the database assigned: 1 and 2 in
            // the empty table.
            VESTRA_TRY(ds->updateBatch());
            QCOMPARE(column(*ds, "ID"), QStringList({"1", "2"}));
        }
        // Rolled back: the keys the database gave are gone with the rows.
        QCOMPARE(column(*ds, "ID"), QStringList({"", ""}));
        QCOMPARE(ds->pendingChangeCount(), 2);
        // Written again outside the unit. The keys are checked only to be present and increasing,
        // not for particular values.
        VESTRA_TRY(ds->updateBatch());
        const QStringList keys = column(*ds, "ID");
        QCOMPARE(keys.size(), 2);
        QVERIFY(!keys.contains(QString()));
        QVERIFY(keys.at(0).toInt() < keys.at(1).toInt());
        QCOMPARE(shop.read("select dh from signin where ID = " + keys.at(1)).toString(), QStringLiteral("002"));
        // The last row is the one inserted as 002. Its update finds it by the key that updateBatch
        // filled in.
        ds->last();
        ds->edit();
        ds->fieldByName("memo")->setAsString("迟到");
        ds->post();
        VESTRA_TRY(ds->updateBatch()); // found again by the assigned key
        QCOMPARE(shop.read("select memo from signin where ID = " + keys.at(1)).toString(), QStringLiteral("迟到"));
        QCOMPARE(shop.read("select count(*) from signin").toInt(), 2);
    }

    void masterDetailLink_data() { vestra::test::addBackendRows(); }
    void masterDetailLink()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        Connection &c = shop.connection();
        c.exec("create table doczb (dh varchar(12) primary key, memo varchar(20))");
        c.exec("create table doccb (dh varchar(12), xh int, item varchar(20), sl decimal(12,2), primary key (dh, xh))");
        c.exec("create table stock (item varchar(20) primary key, qty decimal(12,2))");
        c.exec("insert into doczb values ('D1', 'one'), ('D2', 'two')");
        c.exec("insert into doccb values ('D1', 1, 'A01', 1), ('D1', 2, 'A02', 2), ('D2', 1, 'B01', 5)");
        auto header = shop.dataSet("select * from doczb order by dh");
        auto lines = shop.dataSet("select * from doccb where dh = :dh order by xh");
        // The link switches the lines to batch mode and takes dh as its key field.
        MasterDetailLink link(header.get(), lines.get());
        QCOMPARE(lines->lockMode(), LockMode::Batch);
        QCOMPARE(link.keyFields(), QStringList({"dh"}));

        // The lines follow the header.
        VESTRA_TRY(header->open());
        QCOMPARE(column(*lines, "item"), QStringList({"A01", "A02"}));
        // Moving the header reloads the lines for D2.
        header->next();
        QCOMPARE(column(*lines, "item"), QStringList({"B01"}));

        // A new document: no lines; new lines take its number, also once it
        // is renumbered; one unit writes header, lines and the stock.
        header->append();
        QVERIFY(lines->isActive());
        QVERIFY(lines->isEmpty());
        header->fieldByName("dh")->setAsString("D3");
        for (int xh : {1, 2}) {
            // dh is never set on the lines: each takes the header's current number.
            lines->append();
            lines->fieldByName("xh")->setAsInteger(xh);
            lines->fieldByName("item")->setAsString(xh == 1 ? "C01" : "C02");
            lines->fieldByName("sl")->setAsDecimal(Decimal(xh));
            lines->post();
        }
        QCOMPARE(column(*lines, "dh"), QStringList({"D3", "D3"}));
        // The header's number changes after the lines were entered, and the lines follow it to D4.
        header->fieldByName("dh")->setAsString("D4"); // another workstation took D3
        // The callback runs within the save, so the stock row is written along with header and
        // lines.
        VESTRA_TRY(link.save([&] { c.exec("insert into stock values ('C01', 1)"); }));
        QCOMPARE(header->state(), DataSetState::Browse);
        QVERIFY(!lines->hasPendingChanges());
        QCOMPARE(column(*lines, "dh"), QStringList({"D4", "D4"}));
        QCOMPARE(shop.read("select count(*) from doccb where dh = 'D4'").toInt(), 2);
        QCOMPARE(shop.read("select count(*) from doczb where dh = 'D4'").toInt(), 1);
        QCOMPARE(shop.read("select count(*) from stock").toInt(), 1);

        // A failing save leaves nothing: not the stock, not the lines, not the
        // header; the header is still being edited and the lines are pending.
        QVERIFY(header->locate("dh", "D1"));
        QCOMPARE(column(*lines, "item"), QStringList({"A01", "A02"}));
        header->edit();
        header->fieldByName("memo")->setAsString("changed");
        lines->append();
        lines->fieldByName("xh")->setAsInteger(3);
        lines->fieldByName("item")->setAsString("A03");
        lines->post();
        QVERIFY(lines->locate("xh", 1));
        lines->edit();
        lines->fieldByName("sl")->setAsDecimal(Decimal(9));
        lines->post();
        const auto failingStock = [&] {
            // The update succeeds, then the duplicate insert throws. The update must be undone
            // with everything else.
            c.exec("update stock set qty = qty + 1 where item = 'C01'");
            c.exec("insert into stock values ('C01', 1)"); // duplicate key
        };
        QVERIFY_THROWS_EXCEPTION(DatabaseError, link.save(failingStock));
        // No transaction stays open after the failed save.
        QVERIFY(!c.inTransaction());
        QCOMPARE(header->state(), DataSetState::Edit);
        QCOMPARE(header->fieldByName("memo")->asString(), QStringLiteral("changed"));
        QCOMPARE(lines->pendingChangeCount(), 2);
        // Stock keeps qty 1: the update inside the failed save was undone.
        QCOMPARE(Decimal::fromVariant(shop.read("select qty from stock where item = 'C01'")), Decimal(1));
        QCOMPARE(shop.read("select memo from doczb where dh = 'D1'").toString(), QStringLiteral("one"));
        QCOMPARE(shop.read("select count(*) from doccb where dh = 'D1'").toInt(), 2);

        // A failure after the header and lines were written undoes them too.
        header->beforePost.connect(&link, [](DataSet &) { throw DatabaseError(QStringLiteral("写入失败")); });
        QVERIFY_THROWS_EXCEPTION(DatabaseError, link.save());
        QCOMPARE(lines->pendingChangeCount(), 2);
        QCOMPARE(shop.read("select count(*) from doccb where dh = 'D1'").toInt(), 2);
        header->beforePost.disconnect(&link);
        // With the listener gone, the same pending header edit and two line changes are written.
        VESTRA_TRY(link.save());
        QCOMPARE(shop.read("select memo from doczb where dh = 'D1'").toString(), QStringLiteral("changed"));
        QCOMPARE(shop.read("select count(*) from doccb where dh = 'D1'").toInt(), 3);
        QCOMPARE(Decimal::fromVariant(shop.read("select sl from doccb where dh = 'D1' and xh = 1")), Decimal(9));
    }

    // Events hold several listeners; a listener goes with its context object,
    // and detach drops a context's listeners from the dataset and its fields.
    void eventsHaveSeveralListenersDroppedWithTheirContext()
    {
        DataSet ds;
        // A dataset without a connection: fields added, then createDataSet makes it ready for
        // rows.
        Field *qty = ds.addField("sl", FieldType::Decimal);
        ds.createDataSet();
        QStringList heard;
        auto window = std::make_unique<QObject>();
        QObject grid;
        // Listeners run in the order they were connected. The field's onChange fires while the
        // value is set, before the dataset's afterPost.
        ds.afterPost.connect(window.get(), [&](DataSet &) { heard << "window"; });
        ds.afterPost.connect(&grid, [&](DataSet &) { heard << "grid"; });
        qty->onChange.connect(window.get(), [&](Field &) { heard << "window field"; });
        qty->onChange.connect(&grid, [&](Field &) { heard << "grid field"; });
        const auto enter = [&](int value) {
            ds.append();
            qty->setAsDecimal(Decimal(value));
            ds.post();
        };
        enter(1);
        QCOMPARE(heard, QStringList({"window field", "grid field", "window", "grid"}));

        heard.clear();
        // detach drops every listener whose context is the grid, on the dataset and on its fields.
        ds.detach(&grid);
        enter(2);
        QCOMPARE(heard, QStringList({"window field", "window"}));

        heard.clear();
        // Destroying the window's context object drops its listeners as well.
        window.reset();
        enter(3);
        QVERIFY(heard.isEmpty());
        // An event with no listeners left tests false.
        QVERIFY(!ds.afterPost);
    }

    void filterHidesRows_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("items");
        const QStringList backends = vestra::test::testBackends();
        // Expected items per filter. Field names are matched without case; '01' and NULL come from
        // the constant ckdh and czy columns; 'a02' finds A02; B02's NULL flag fails both flag <> 1
        // and not (flag = 1); pm = null finds the NULL pm; [item] quotes a name; #…# marks a date;
        // an empty filter keeps all four rows.
        const QList<std::pair<const char *, QStringList>> cases = {
            {"flag = 1", {"A01", "A02"}},
            {"flag=1 and checkflag='1'", {"A01"}},
            {"selflag=True", {"A01", "B02"}},
            {"czy is null and selflag = false", {"A02", "B01"}},
            {"cplb like '001%'", {"A01", "A02"}},
            {" Cplb like '001%' and CKDH = '01'", {"A01", "A02"}},
            {"cplb like '001%' and ckdh = '02'", {}},
            {"item = 'a02'", {"A02"}},
            {"cplb <> ''", {"A01", "A02", "B01", "B02"}},
            {"flag <> 1", {"B01"}},
            {"not (flag = 1)", {"B01"}},
            {"flag = 1 or cplb like '002%'", {"A01", "A02", "B01", "B02"}},
            {"pm = null", {"B02"}},
            {"pm is not null and lsj >= 30", {"A02", "B01"}},
            {"lsj < 12.5 or [item] = 'B01'", {"B01", "B02"}},
            {"djrq > #2024-01-01#", {"A01"}},
            {"", {"A01", "A02", "B01", "B02"}},
        };
        // One row per backend and filter, named "backend: filter".
        for (const QString &backend : backends)
            for (const auto &[filter, items] : cases)
                QTest::addRow("%s: %s", qPrintable(backend), filter) << backend << QString::fromUtf8(filter) << items;
    }

    void filterHidesRows()
    {
        QFETCH(QString, backend);
        QFETCH(QString, filter);
        QFETCH(QStringList, items);
        Shop shop(backend);
        // The constant ckdh and the NULL czy give the filter cases columns that the table lacks.
        auto ds = shop.dataSet("select goods.*, '01' as ckdh, cast(null as varchar(6)) as czy from goods order by item");
        ds->setFilter(filter);
        ds->setFiltered(true);
        VESTRA_TRY(ds->open());
        QCOMPARE(column(*ds, "item"), items);
        // Switching the filter off brings back all four rows without reading again.
        ds->setFiltered(false);
        QCOMPARE(ds->recordCount(), 4);
    }

    void filterErrorsAndCallback()
    {
        DataSet ds;
        ds.addField("code", FieldType::String, 6);
        ds.addField("qty", FieldType::Decimal);
        ds.createDataSet();
        for (const auto &[code, qty] : {std::pair{"a", "1"}, {"b", "2.5"}, {"c", "-1"}}) {
            ds.append();
            ds.fieldByName("code")->setAsString(code);
            ds.fieldByName("qty")->setAsString(qty);
            ds.post();
        }
        // The text is parsed when it is set: an unclosed quote, == and an unbalanced parenthesis
        // each throw at once.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds.setFilter("code = 'a"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds.setFilter("code == 'a'"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds.setFilter("(code = 'a'"));
        // An unknown field is only found when filtering is switched on. That throws and leaves the
        // dataset unfiltered, with all three rows.
        ds.setFilter("nosuch = 1");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds.setFiltered(true));
        QVERIFY(!ds.isFiltered());
        QCOMPARE(ds.recordCount(), 3);

        ds.setFilter("qty > 0");
        // The callback applies on top of the filter text. qty > 0 keeps a and b, and the callback
        // drops b, leaving a. With the text cleared, only the callback applies and c returns.
        ds.onFilterRecord = [](DataSet &d) { return d.fieldByName("code")->asString() != QLatin1String("b"); };
        ds.setFiltered(true);
        QCOMPARE(column(ds, "code"), QStringList({"a"}));
        ds.setFilter("");
        QCOMPARE(column(ds, "code"), QStringList({"a", "c"}));
    }

    void aliasWritesBaseColumn_data() { vestra::test::addBackendRows(); }
    void aliasWritesBaseColumn()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        // The first two columns are renamed, one with as and one without. originColumn still names
        // the table column behind each.
        auto ds = shop.dataSet("select g.item as code, g.pm name, lsj from goods g where item = 'A01'");
        VESTRA_TRY(ds->open());
        QCOMPARE(ds->fieldByName("name")->originColumn().toLower(), QStringLiteral("pm"));
        ds->edit();
        ds->fieldByName("name")->setAsString("新衬衫");
        // The row is found by its old key A01 and written with A09.
        ds->fieldByName("code")->setAsString("A09"); // the key itself may change
        VESTRA_TRY(ds->post());
        QCOMPARE(shop.read("select pm from goods where item = 'A09'").toString(), QStringLiteral("新衬衫"));
        QCOMPARE(shop.read("select count(*) from goods where item = 'A01'").toInt(), 0);
    }

    void computedColumnsAreNeverWritten_data() { vestra::test::addBackendRows(); }
    void computedColumnsAreNeverWritten()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        auto ds = shop.dataSet("select g.item, g.pm, g.lsj * 2 as double_price, '' as tm, c.mc, "
                               "(select count(*) from cat) as n from goods g left join cat c on c.dh = g.cplb "
                               "order by g.item");
        VESTRA_TRY(ds->open());
        // An expression, a constant, a joined table's column and a subquery each have no origin
        // column.
        for (const char *name : {"double_price", "tm", "mc", "n"})
            QVERIFY2(ds->fieldByName(name)->originColumn().isEmpty(), name);
        ds->edit();
        ds->fieldByName("tm")->setAsString("6901234567890");
        ds->fieldByName("mc")->setAsString("不写入");
        ds->fieldByName("double_price")->setAsString("1");
        VESTRA_TRY(ds->post()); // nothing of the base table changed: nothing written, no error
        ds->edit();
        // Only pm belongs to goods. mc is changed in the row but never written to cat.
        ds->fieldByName("pm")->setAsString("只写品名");
        ds->fieldByName("mc")->setAsString("还是不写");
        VESTRA_TRY(ds->post());
        QCOMPARE(shop.read("select pm from goods where item = 'A01'").toString(), QStringLiteral("只写品名"));
        // lsj keeps 12.5: double_price was set to 1 but is not written back through to lsj.
        QCOMPARE(Decimal::fromVariant(shop.read("select lsj from goods where item = 'A01'")), dec("12.5"));
        QCOMPARE(shop.read("select mc from cat where dh = '001001'").toString(), QStringLiteral("衬衫类"));

        // A statement over a derived table has nothing to write to.
        auto derived = shop.dataSet("select * from (select item, pm from goods) as M");
        VESTRA_TRY(derived->open());
        derived->edit();
        derived->fieldByName("pm")->setAsString("x");
        // post refuses and the dataset stays in Edit with its change.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, derived->post());
        QCOMPARE(derived->state(), DataSetState::Edit);
    }

    // Fields come from the statement without its rows: a row that cannot
    // be computed (an integer overflow on both backends) fails only when
    // the rows are read. The statement's own condition, with an OR, and its
    // ORDER BY stay as they are.
    void fieldsWithoutRows_data() { vestra::test::addBackendRows(); }
    void fieldsWithoutRows()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        // The boom expression fails as soon as it is computed for any row. The SQL comment before
        // order by must not swallow the ORDER BY.
        auto ds = shop.dataSet("select g.item, g.pm as name, abs(-9223372036854775807 - 1 + 0 * len(g.item)) as boom "
                               "from goods g where g.flag = 1 or g.flag is null -- every product\norder by g.item");
        // fetchFields reads the field list without opening: the dataset stays inactive, and names,
        // types and origins are known.
        VESTRA_TRY(ds->fetchFields());
        QVERIFY(!ds->isActive());
        QCOMPARE(ds->fieldCount(), 3);
        QCOMPARE(ds->fieldByName("name")->originColumn().toLower(), QStringLiteral("pm"));
        QCOMPARE(ds->fieldByName("name")->type(), FieldType::String);
        // Reading the rows computes the expression and fails.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds->open());

        auto plain = shop.dataSet("select item, pm from goods where flag = 1 or flag is null order by item desc");
        VESTRA_TRY(plain->fetchFields());
        VESTRA_TRY(plain->open());
        // flag = 1 or flag is null drops only B01, and desc reverses the order: B02, A02, A01.
        QCOMPARE(column(*plain, "item"), (QStringList{"B02", "A02", "A01"}));
    }

    // SQLite types a computed column by its first row: a sum whose first
    // group has no amounts arrives as the integer 0. A later fraction widens the
    // field to a decimal, read at once, on demand or streamed row by row.
    void sumStartingWithWholeZero_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("reading");
        for (const QString &backend : vestra::test::testBackends())
            for (const char *reading : {"all", "on demand", "row by row"})
                QTest::addRow("%s, %s", qPrintable(backend), reading) << backend << QString::fromLatin1(reading);
    }
    void sumStartingWithWholeZero()
    {
        QFETCH(QString, backend);
        QFETCH(QString, reading);
        Shop shop(backend);
        Connection &c = shop.connection();
        c.exec("create table amounts (k varchar(10), v decimal(12,2))");
        QStringList rows;
        // 250 keys a000 to a249, all with NULL amounts, so each of their sums is the 0 of isnull.
        for (int i = 0; i < 250; ++i)
            rows << QStringLiteral("('a%1', NULL)").arg(i, 3, 10, QLatin1Char('0'));
        c.exec("insert into amounts (k, v) values " + rows.join(u','));
        // z sums to 200.33 + 83 = 283.33 and zz to 7. In key order they come at indexes 250 and
        // 251, after the 250 a-keys.
        c.exec("insert into amounts (k, v) values ('z', 200.33), ('z', 83), ('zz', 7)");
        // A document without lines: its sum is the whole 0 of isnull.
        auto ds = shop.dataSet("select k, isnull(sum(v), 0) as s from amounts group by k order by k");
        // "on demand" and "row by row" both read on demand; row by row then streams the rows.
        ds->setReadOnDemand(reading != QLatin1String("all")); // row by row: a half-read list streams its rest
        VESTRA_TRY(ds->open());
        QStringList sums;
        if (reading == QLatin1String("row by row")) {
            const int s = ds->fieldByName("s")->index();
            // forEachRow hands each row to the callback as an accessor by field index.
            VESTRA_TRY(ds->forEachRow([&](const auto &value) {
                sums << (value(s).isNull() ? QString() : Decimal::fromVariant(value(s)).toString());
            }));
        } else {
            ds->last();
            for (ds->first(); !ds->eof(); ds->next())
                sums << (ds->fieldByName("s")->isNull() ? QString() : ds->fieldByName("s")->asDecimal().toString());
            // The field ends as a decimal even though the first row held an integer 0.
            QCOMPARE(ds->fieldByName("s")->type(), FieldType::Decimal);
        }
        // 252 groups: 250 a-keys, z and zz.
        QCOMPARE(sums.size(), 252);
        QCOMPARE(sums.first(), Decimal(0).toString());
        QCOMPARE(sums.at(250), Decimal::parse(u"283.33")->toString());
        QCOMPARE(sums.last(), Decimal(7).toString());
    }

    // The rows of a union come from several tables: none is written back.
    void unionIsNotWritten_data() { vestra::test::addBackendRows(); }
    void unionIsNotWritten()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        auto ds = shop.dataSet("select cplb as dh, pm as mc from goods union all select dh, mc from cat order by dh");
        VESTRA_TRY(ds->open());
        // The union's column has no origin, so there is nothing to write it to.
        QVERIFY(ds->fieldByName("mc")->originColumn().isEmpty());
        ds->edit();
        ds->fieldByName("mc")->setAsString("改");
        // post throws, and neither table gets the value.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds->post());
        QCOMPARE(shop.read("select count(*) from cat where mc = '改'").toInt(), 0);
        QCOMPARE(shop.read("select count(*) from goods where pm = '改'").toInt(), 0);
    }

    void conflictsWithAnotherWorkstation_data() { vestra::test::addBackendRows(); }
    void conflictsWithAnotherWorkstation()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        auto ds = shop.dataSet("select * from goods order by item");
        VESTRA_TRY(ds->open());
        // Both changes are made after the dataset read its rows.
        shop.otherConnection().exec("update goods set lsj = 13 where item = 'A01'");
        shop.otherConnection().exec("delete from goods where item = 'B01'");

        QVERIFY(ds->locate("item", "A01"));
        ds->edit();
        ds->fieldByName("lsj")->setAsString("14");
        // The read price no longer matches, so post throws ConflictError and writes nothing.
        QVERIFY_THROWS_EXCEPTION(ConflictError, ds->post());
        QCOMPARE(ds->state(), DataSetState::Edit); // still editing: the user decides
        QCOMPARE(Decimal::fromVariant(shop.read("select lsj from goods where item = 'A01'")), dec("13"));
        ds->cancel();

        QVERIFY(ds->locate("item", "B01"));
        ds->edit();
        ds->fieldByName("pm")->setAsString("x");
        // The row is gone, so an edit conflicts.
        QVERIFY_THROWS_EXCEPTION(ConflictError, ds->post());
        ds->cancel();
        // Deleting the vanished row conflicts as well.
        QVERIFY_THROWS_EXCEPTION(ConflictError, ds->deleteRecord());
        // Nothing was removed from the list: four rows remain.
        QCOMPARE(ds->recordCount(), 4);

        // In batch mode one conflict writes nothing of the batch.
        auto batch = shop.dataSet("select * from goods order by item", LockMode::Batch);
        VESTRA_TRY(batch->open());
        QVERIFY(batch->locate("item", "A02"));
        batch->edit();
        batch->fieldByName("pm")->setAsString("批量");
        batch->post();
        QVERIFY(batch->locate("item", "B02"));
        batch->edit();
        batch->fieldByName("lsj")->setAsString("0.2");
        batch->post();
        // Only B02 is changed elsewhere, yet A02's pending change is not written either.
        shop.otherConnection().exec("update goods set lsj = 0.3 where item = 'B02'");
        QVERIFY_THROWS_EXCEPTION(ConflictError, batch->updateBatch());
        QVERIFY(batch->hasPendingChanges());
        QCOMPARE(shop.read("select pm from goods where item = 'A02'").toString(), QStringLiteral("T恤"));
        QVERIFY(!shop.connection().inTransaction());
    }

    void tableWithoutKey_data() { vestra::test::addBackendRows(); }
    void tableWithoutKey()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        auto ds = shop.dataSet("select * from gridset order by userno, formname");
        VESTRA_TRY(ds->open());
        // Several fields are separated by ';', with one value each in the list.
        QVERIFY(ds->locate("userno;formname", QVariantList{"01", "frmys"}));
        ds->edit();
        ds->fieldByName("width")->setAsInteger(120); // the old value was NULL: found with IS NULL
        VESTRA_TRY(ds->post());
        QCOMPARE(shop.read("select width from gridset where formname = 'frmys'").toInt(), 120);
        // The row for 01 and frmck keeps 80: only the row matching every old value was updated.
        QCOMPARE(shop.read("select width from gridset where userno = '01' and formname = 'frmck'").toInt(), 80);

        QVERIFY(ds->locate("userno", "02"));
        // Deleting the single 02 row leaves two rows.
        VESTRA_TRY(ds->deleteRecord());
        QCOMPARE(shop.read("select count(*) from gridset").toInt(), 2);

        // Two identical rows cannot be told apart: refused, nothing changed.
        shop.connection().exec("insert into gridset (userno, formname, width) values ('01', 'frmck', 80)");
        // After requery the list holds two rows that are equal in every column.
        VESTRA_TRY(ds->requery());
        QVERIFY(ds->locate("formname", "frmck"));
        ds->edit();
        ds->fieldByName("width")->setAsInteger(1);
        // An edit of one of the twin rows is refused, and so is a delete (below).
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds->post());
        ds->cancel();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds->deleteRecord());
        // Both twin rows remain with width 80.
        QCOMPARE(shop.read("select count(*) from gridset where width = 80").toInt(), 2);
    }

    void identityKeyIsAssigned_data() { vestra::test::addBackendRows(); }
    void identityKeyIsAssigned()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        auto ds = shop.dataSet("select * from signin");
        VESTRA_TRY(ds->open());
        for (const char *who : {"001", "002"}) {
            ds->append();
            ds->fieldByName("dh")->setAsString(who);
            // Each post inserts the row and reads back its ID, 1 and then 2 in the empty table.
            VESTRA_TRY(ds->post());
        }
        QCOMPARE(ds->fieldByName("ID")->asInteger(), 2);
        ds->first();
        QCOMPARE(ds->fieldByName("ID")->asInteger(), 1);
        ds->edit();
        ds->fieldByName("memo")->setAsString("迟到");
        VESTRA_TRY(ds->post()); // found again by the assigned key
        // The update was written to the row with ID 1.
        QCOMPARE(shop.read("select memo from signin where ID = 1").toString(), QStringLiteral("迟到"));
    }

    void lookupAndCalculatedFields_data() { vestra::test::addBackendRows(); }
    void lookupAndCalculatedFields()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        auto categories = shop.dataSet("select dh, mc from cat");
        VESTRA_TRY(categories->open());
        auto ds = shop.dataSet("select item, cplb, lsj from goods order by item");
        // cplbmc shows the mc of the category whose dh equals the row's cplb. B02's '002' finds
        // none and shows "".
        Field *name = ds->addLookupField("cplbmc", "cplb", categories.get(), "dh", "mc");
        Field *price = ds->addCalculatedField("lsj2", FieldType::Decimal);
        int calculations = 0;
        // onCalcFields runs once per row while opening: lsj2 = lsj × 2 gives 25, 60, 399.98 and
        // 0.2.
        ds->onCalcFields.connect(nullptr, [&](DataSet &d) {
            ++calculations;
            d.fieldByName("lsj2")->setAsDecimal(d.fieldByName("lsj")->asDecimal() * Decimal(2));
        });
        VESTRA_TRY(ds->open());
        QCOMPARE(column(*ds, "cplbmc"), QStringList({"衬衫类", "T恤类", "男鞋", ""}));
        QCOMPARE(column(*ds, "lsj2"), QStringList({"25", "60", "399.98", "0.2"}));
        // Four rows, four calculations.
        QCOMPARE(calculations, 4);
        QVERIFY(name->isReadOnly());
        QVERIFY(name->originColumn().isEmpty() && price->originColumn().isEmpty());

        ds->edit();
        // A lookup field is read-only: setting it throws.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, name->setValue("x"));
        ds->fieldByName("cplb")->setAsString("002001");
        ds->fieldByName("lsj")->setAsString("7");
        QCOMPARE(name->asString(), QStringLiteral("男鞋")); // follows the key while editing
        // The calculated field follows the edit before post: 7 × 2 = 14.
        QCOMPARE(price->asDecimal(), Decimal(14));
        VESTRA_TRY(ds->post());
        QCOMPARE(shop.read("select cplb from goods where item = 'A01'").toString(), QStringLiteral("002001"));

        // The lookup reads the lookup dataset as it is now.
        QVERIFY(categories->locate("dh", "002001"));
        categories->edit();
        categories->fieldByName("mc")->setAsString("皮鞋类");
        VESTRA_TRY(categories->post());
        QCOMPARE(name->asString(), QStringLiteral("皮鞋类"));
        // lookup takes the key field, the key value and the result field. A missing key returns an
        // invalid QVariant.
        QCOMPARE(categories->lookup("dh", "001002", "mc").toString(), QStringLiteral("T恤类"));
        QVERIFY(!categories->lookup("dh", "999", "mc").isValid());
    }

    void locateAndBookmarks_data() { vestra::test::addBackendRows(); }
    void locateAndBookmarks()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        auto ds = shop.dataSet("select * from goods order by item");
        VESTRA_TRY(ds->open());
        // Matching is exact by default; CaseInsensitive finds A02 from a02.
        QVERIFY(!ds->locate("item", "a02"));
        QVERIFY(ds->locate("item", "a02", LocateOption::CaseInsensitive));
        QCOMPARE(ds->recNo(), 2);
        // PartialKey finds 皮鞋 from 皮.
        QVERIFY(ds->locate("pm", "皮", LocateOption::PartialKey));
        QCOMPARE(ds->fieldByName("item")->asString(), QStringLiteral("B01"));
        QVERIFY(ds->locate("cplb;flag", QVariantList{"001002", 1}));
        QCOMPARE(ds->fieldByName("item")->asString(), QStringLiteral("A02"));
        // On a decimal field the text is compared as a number, so 199.990 finds 199.99.
        QVERIFY(ds->locate("lsj", "199.990"));
        // An invalid QVariant finds B02's NULL flag.
        QVERIFY(ds->locate("flag", QVariant()));
        QCOMPARE(ds->fieldByName("item")->asString(), QStringLiteral("B02"));
        // A value that cannot be converted finds nothing and leaves the record where it was.
        QVERIFY(!ds->locate("lsj", "not a number"));
        QCOMPARE(ds->fieldByName("item")->asString(), QStringLiteral("B02")); // unmoved

        QVERIFY(ds->locate("item", "A02"));
        const Bookmark mark = ds->bookmark();
        // The sort reorders the cached rows by lsj, descending: 199.99, 30, 12.5, 0.1.
        ds->setSort("lsj desc");
        QCOMPARE(column(*ds, "item"), QStringList({"B01", "A02", "A01", "B02"}));
        ds->first();
        // The bookmark still finds A02 after the reordering.
        QVERIFY(ds->gotoBookmark(mark));
        QCOMPARE(ds->fieldByName("item")->asString(), QStringLiteral("A02"));
        ds->setFilter("flag = 0");
        ds->setFiltered(true);
        // The filter hides A02 (flag 1), so its bookmark is not valid while filtered. It is again
        // once the filter is off.
        QVERIFY(!ds->bookmarkValid(mark));
        QVERIFY(!ds->gotoBookmark(mark));
        ds->setFiltered(false);
        QVERIFY(ds->gotoBookmark(mark));
        // The delete is written at once in optimistic mode, and afterwards the bookmark is
        // invalid.
        ds->deleteRecord();
        QVERIFY(!ds->bookmarkValid(mark));

        // A requery keeps the current record by its key.
        QVERIFY(ds->locate("item", "B01"));
        // An empty sort string clears the sort.
        ds->setSort("");
        QVERIFY(ds->locate("item", "B01"));
        shop.otherConnection().exec("insert into goods (item, pm) values ('A00', 'new')");
        VESTRA_TRY(ds->requery());
        QCOMPARE(ds->fieldByName("item")->asString(), QStringLiteral("B01"));
        // A00 was added elsewhere and A02 deleted: four rows after requery, and B01 stays current.
        QCOMPARE(ds->recordCount(), 4);
    }

    void eventsAndPostErrors_data() { vestra::test::addBackendRows(); }
    void eventsAndPostErrors()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        auto ds = shop.dataSet("select * from goods order by item");
        QStringList events;
        // Builds a listener that logs a name. events is captured by reference and name by value.
        const auto record = [&](const char *name) { return [&events, name](DataSet &) { events << name; }; };
        ds->afterOpen.connect(nullptr, record("afterOpen"));
        ds->afterScroll.connect(nullptr, record("afterScroll"));
        ds->beforeInsert.connect(nullptr, record("beforeInsert"));
        // onNewRecord gives the new row its initial values; the check right after append sees
        // them.
        ds->onNewRecord.connect(nullptr, [&](DataSet &d) {
            events << "onNewRecord";
            d.fieldByName("checkflag")->setAsString("1");
        });
        ds->afterInsert.connect(nullptr, record("afterInsert"));
        ds->beforePost.connect(nullptr, record("beforePost"));
        ds->afterPost.connect(nullptr, record("afterPost"));
        VESTRA_TRY(ds->open());
        ds->append();
        QCOMPARE(ds->fieldByName("checkflag")->asString(), QStringLiteral("1"));
        ds->fieldByName("item")->setAsString("A01"); // taken: the post fails
        // The handler corrects the key and asks for a retry. The same post then succeeds with A03.
        ds->onPostError.connect(nullptr, [&](DataSet &d, const DatabaseError &, PostErrorAction &action) {
            events << "onPostError";
            d.fieldByName("item")->setAsString("A03");
            action = PostErrorAction::Retry;
        });
        VESTRA_TRY(ds->post());
        // afterScroll fires on open and again on append. onPostError sits between beforePost and
        // afterPost.
        QCOMPARE(events, QStringList({"afterOpen", "afterScroll", "beforeInsert", "onNewRecord", "afterInsert",
                                      "afterScroll", "beforePost", "onPostError", "afterPost"}));
        QCOMPARE(shop.read("select count(*) from goods where item = 'A03'").toInt(), 1);

        // Abort from a before-event cancels silently: nothing written, the state kept.
        ds->beforePost.connect(nullptr, [](DataSet &) { throw Abort(); });
        ds->edit();
        ds->fieldByName("pm")->setAsString("不保存");
        // Abort propagates out of post unchanged and the record stays in Edit.
        QVERIFY_THROWS_EXCEPTION(Abort, ds->post());
        QCOMPARE(ds->state(), DataSetState::Edit);
        ds->cancel();
        ds->beforeDelete.connect(nullptr, [](DataSet &) { throw Abort(); });
        // Abort from beforeDelete stops the delete: A03 is still there.
        QVERIFY_THROWS_EXCEPTION(Abort, ds->deleteRecord());
        QCOMPARE(shop.read("select count(*) from goods where item = 'A03'").toInt(), 1);

        // The Abort action of the post-error handler.
        ds->beforePost.clear();
        ds->append();
        ds->fieldByName("item")->setAsString("A01");
        ds->onPostError.clear();
        ds->onPostError.connect(nullptr, [](DataSet &, const DatabaseError &, PostErrorAction &action) { action = PostErrorAction::Abort; });
        // The Abort action turns the failed post into an Abort exception.
        QVERIFY_THROWS_EXCEPTION(Abort, ds->post());
        ds->onPostError.clear();
        // With no handler the DatabaseError itself reaches the caller, and the record stays in
        // Insert.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds->post());
        QCOMPARE(ds->state(), DataSetState::Insert);
        ds->cancel();

        // Required fields and read-only fields.
        ds->fieldByName("pm")->setRequired(true);
        ds->append();
        ds->fieldByName("item")->setAsString("Z01");
        // pm is required and was left empty, so post throws.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds->post());
        ds->fieldByName("pm")->setReadOnly(true);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds->fieldByName("pm")->setAsString("x"));
        // A comma is not accepted as the decimal separator.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds->fieldByName("lsj")->setAsString("12,5"));
        ds->cancel();
        // Setting a field outside Edit or Insert throws.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ds->fieldByName("lsj")->setAsString("1")); // not editing
    }

    void cloneIsIndependentSnapshot_data() { vestra::test::addBackendRows(); }
    void cloneIsIndependentSnapshot()
    {
        QFETCH(QString, backend);
        Shop shop(backend);
        auto lines = shop.dataSet("select * from goods where cplb like :c order by item", LockMode::Batch);
        lines->setParam("c", "00%");
        VESTRA_TRY(lines->open());
        lines->fieldByName("pm")->setDisplayLabel("品名规格");
        // The clone copies the rows and the display labels and has its own current record: moving
        // it leaves lines on record 1.
        auto saved = lines->clone();
        QCOMPARE(saved->recordCount(), 4);
        QCOMPARE(saved->fieldByName("pm")->displayLabel(), QStringLiteral("品名规格"));
        saved->last();
        QCOMPARE(lines->recNo(), 1);

        lines->edit();
        lines->fieldByName("lsj")->setAsString("1");
        lines->post();
        // Edits and deletes in lines do not reach the clone, which still holds four rows with A01
        // at 12.5.
        lines->deleteRecord();
        saved->first();
        QCOMPARE(saved->recordCount(), 4);
        QCOMPARE(saved->fieldByName("lsj")->asDecimal(), dec("12.5")); // the lines as read
    }

    void fieldHandlersAndInsertPosition()
    {
        DataSet ds;
        Field *qty = ds.addField("sl", FieldType::Decimal);
        Field *price = ds.addField("dj", FieldType::Decimal);
        Field *amount = ds.addField("je", FieldType::Decimal);
        amount->setDisplayFormat("#,##0.00");
        ds.createDataSet();
        // The document lines work out the amount when quantity or price changes.
        const auto recalc = [amount, qty, price](Field &) { amount->setAsDecimal((qty->asDecimal() * price->asDecimal()).roundTo(2)); };
        qty->onChange.connect(nullptr, recalc);
        price->onChange.connect(nullptr, recalc);
        // The validator sees the new value before it is stored. Throwing Abort refuses it, so qty
        // keeps 1500.
        qty->onValidate.connect(nullptr, [](Field &, const QVariant &value) {
            if (value.isValid() && value.value<Decimal>() > Decimal(10000))
                throw Abort();
        });
        ds.append();
        qty->setAsString("1500");
        price->setAsString("2.345");
        QCOMPARE(amount->displayText(), QStringLiteral("3,517.50"));
        QVERIFY_THROWS_EXCEPTION(Abort, qty->setAsString("20000"));
        QCOMPARE(qty->asDecimal(), Decimal(1500)); // refused: unchanged
        ds.post();

        Recorder recorder;
        ds.addObserver(&recorder);
        // The only record is current, so insert places the new one at row 0 and the observer hears
        // about row 0.
        ds.insert(); // before the current record
        QCOMPARE(ds.recNo(), 1);
        QCOMPARE(recorder.events, QStringList({"aboutToInsert 0", "inserted 0"}));
        qty->setAsInteger(1);
        ds.post();
        QCOMPARE(ds.recordCount(), 2);
        ds.last();
        // The earlier row moved down to the end and still holds 1500.
        QCOMPARE(qty->asDecimal(), Decimal(1500));
        ds.removeObserver(&recorder);
    }

    void disabledControlsHearOnce()
    {
        DataSet ds;
        ds.addField("code", FieldType::String);
        ds.createDataSet();
        Recorder recorder;
        ds.addObserver(&recorder);
        ds.append();
        ds.fieldByName("code")->setAsString("a");
        ds.post();
        QCOMPARE(recorder.events, QStringList({"aboutToInsert 0", "inserted 0"}));

        recorder.events.clear();
        // While controls are disabled, observers hear nothing of the appends or the delete.
        ds.disableControls();
        for (int i = 0; i < 3; ++i) {
            ds.append();
            ds.fieldByName("code")->setAsString(QString::number(i));
            ds.post();
        }
        ds.first();
        ds.deleteRecord();
        QVERIFY(recorder.events.isEmpty());
        ds.enableControls();
        // enableControls sends one reset in place of the calls that were held back. Three rows:
        // one, plus three appended, less one deleted.
        QCOMPARE(recorder.events, QStringList({"aboutToReset", "reset"}));
        QCOMPARE(ds.recordCount(), 3);
        ds.removeObserver(&recorder);
    }

    void dataSourceAutoEdit()
    {
        auto ds = std::make_unique<DataSet>();
        ds->addField("code", FieldType::String);
        ds->createDataSet();
        ds->append();
        ds->fieldByName("code")->setAsString("a");
        ds->post();

        DataSource source(ds.get());
        QSignalSpy states(&source, &DataSource::stateChanged);
        QSignalSpy changes(&source, &DataSource::dataChanged);
        source.setAutoEdit(false);
        // With autoEdit off, edit through the source returns false and the dataset stays in
        // Browse.
        QVERIFY(!source.edit());
        QCOMPARE(ds->state(), DataSetState::Browse);
        source.setAutoEdit(true);
        QVERIFY(source.edit());
        QCOMPARE(ds->state(), DataSetState::Edit);
        // The switch to Edit emits stateChanged exactly once.
        QCOMPARE(states.count(), 1);
        ds->fieldByName("code")->setAsString("b");
        QCOMPARE(changes.count(), 1);
        // dataChanged carries the Field that changed.
        QCOMPARE(changes.takeFirst().at(0).value<Field *>(), ds->fieldByName("code"));
        ds->post();

        source.setEnabled(false);
        states.clear();
        ds->edit();
        // A disabled source emits no stateChanged and refuses edit.
        QCOMPARE(states.count(), 0);
        QVERIFY(!source.edit());
        ds->cancel();
        source.setEnabled(true);

        ds.reset(); // the source lets go of a destroyed dataset
        QVERIFY(!source.dataSet());
        QVERIFY(!source.edit());
    }
};

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication. The moc include is needed because a
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
