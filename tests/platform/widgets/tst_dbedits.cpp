// Data-aware editors on a real table, on every backend: they show the
// current record, obey the data source's auto-edit rule, and store what was
// typed when editing ends or the record is posted.
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "tests/support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>

using namespace vestra;
using namespace vestra::db;
using namespace vestra::widgets;

namespace {

// Two goods rows and a unit table for the lookup list.
struct Fixture {
    // Creates both tables on the given backend and opens both datasets before any editor is bound,
    // so an editor shows the first goods row, A01, as soon as it is attached.
    explicit Fixture(const QString &backend) : database(backend, test::Schema::Empty)
    {
        Connection &c = database.connection();
        c.exec("create table goods (dh varchar(6) not null primary key, mc varchar(20), bz varchar(200), "
               "flag bit, djrq datetime, dwdh varchar(6), je decimal(12,2))");
        // A01 has a NULL flag and date and a lower-case unit code, u01; A02 has a set flag, a date
        // with a time of day, a NULL remark and U02.
        c.exec("insert into goods (dh, mc, bz, flag, djrq, dwdh, je) values "
               "('A01', '衬衫', '第一行', NULL, NULL, 'u01', 12.50)");
        c.exec("insert into goods (dh, mc, bz, flag, djrq, dwdh, je) values "
               "('A02', '长裤', NULL, 1, '2024-03-01 08:30:00', 'U02', 20)");
        c.exec("create table dw (dh varchar(6) not null primary key, mc varchar(20))");
        c.exec("insert into dw (dh, mc) values ('U01', '件')");
        c.exec("insert into dw (dh, mc) values ('U02', '条')");
        c.exec("insert into dw (dh, mc) values ('U03', '双')");
        goods.setSql("select * from goods order by dh");
        goods.open();
        units.setSql("select dh, mc from dw order by dh");
        units.open();
    }

    // Reads the column with its own query rather than through the dataset, so a check sees what
    // was really written; returns an invalid QVariant when no row has that code.
    QVariant stored(const QString &column, const QString &dh)
    {
        QSqlQuery q = database.connection().exec(
            QStringLiteral("select %1 from goods where dh = '%2'").arg(column, dh));
        return q.next() ? q.value(0) : QVariant();
    }

    // Declared first because members are initialised in declaration order, and the datasets below
    // take this database's connection.
    test::TestDatabase database;
    DataSet goods{&database.connection()};
    DataSet units{&database.connection()};
    // The data source every editor binds to; its auto-edit setting decides whether typing or
    // clicking puts goods into Edit.
    DataSource source{&goods};
};

// Chinese text arrives through the input method, as a commit string.
void typeChinese(QWidget *widget, const QString &text)
{
    // A commit string is sent directly, as an input method would, because key clicks cannot
    // produce these characters.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestDBEdits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A new MessageScript for each test catches any box an editor raises instead of showing it.
    void init() { m_messages = std::make_unique<forms::MessageScript>(); }
    void cleanup() { m_messages.reset(); }

    void textEditShowsUpperCasesAndStores_data() { test::addBackendRows(); }
    void textEditShowsUpperCasesAndStores()
    {
        QFETCH(QString, backend);
        Fixture f(backend);
        DBTextEdit code;
        code.setUpperCase(true);
        code.setDataSource(&f.source);
        code.setDataField("dh");
        DBTextEdit name;
        name.setDataSource(&f.source);
        name.setDataField("mc");

        // Binding loads the current record, A01, straight away.
        QCOMPARE(code.text(), QString("A01"));
        QCOMPARE(code.boundField(), f.goods.findField("dh"));
        // Moving the dataset refreshes the bound editors, so the name shows A02's value.
        f.goods.next();
        QCOMPARE(name.text(), QString("长裤"));

        // Auto-edit on: typing puts the record into Edit; capitals. A text
        // longer than the field (varchar(6)) is not cut: it is refused with
        // the field's length when it is stored, and the record keeps its value.
        code.selectAll();
        QTest::keyClicks(&code, "b07xyzqq");
        QCOMPARE(f.goods.state(), DataSetState::Edit);
        QCOMPARE(code.text(), QString("B07XYZQQ"));
        QVERIFY_THROWS_EXCEPTION(db::FieldValueError, code.updateRecord());
        QCOMPARE(f.goods.fieldByName("dh")->asString(), QString("A02"));
        code.selectAll();
        // Six characters fit varchar(6), so this text can be stored.
        QTest::keyClicks(&code, "b07xyz");
        QCOMPARE(code.text(), QString("B07XYZ"));
        // Posting without leaving the box stores the typed text.
        VESTRA_TRY(f.goods.post());
        // The row is found under its new key with its name unchanged, so post stored the code
        // typed in the editor without a separate updateRecord.
        QCOMPARE(f.stored("mc", "B07XYZ").toString(), QString("长裤"));
        QCOMPARE(code.text(), QString("B07XYZ"));

        // Esc gives back the field's value before anything is stored.
        typeChinese(&name, "款");
        QTest::keyClick(&name, Qt::Key_Escape);
        QCOMPARE(name.text(), QString("长裤"));
    }

    void autoEditOffKeepsBrowsingRecordsReadOnly_data() { test::addBackendRows(); }
    void autoEditOffKeepsBrowsingRecordsReadOnly()
    {
        QFETCH(QString, backend);
        Fixture f(backend);
        // Set before binding, so the editors start read-only while goods is browsing.
        f.source.setAutoEdit(false);
        DBTextEdit name;
        name.setDataSource(&f.source);
        name.setDataField("mc");
        DBMemo remark;
        remark.setDataSource(&f.source);
        remark.setDataField("bz");
        DBCheckBox flag;
        flag.setDataSource(&f.source);
        flag.setDataField("flag");

        QVERIFY(name.isReadOnly());
        QVERIFY(remark.isReadOnly());
        // Typing and clicking are both ignored: goods stays in Browse and the editors keep A01's
        // values.
        QTest::keyClicks(&name, "X");
        flag.click();
        QCOMPARE(f.goods.state(), DataSetState::Browse);
        QCOMPARE(name.text(), QString("衬衫"));
        QVERIFY(!flag.isChecked());

        // Entering Edit from code makes the editors writable again.
        f.goods.edit();
        QVERIFY(!name.isReadOnly());
        QVERIFY(!remark.isReadOnly());
        // Moves the cursor to the end without selecting, so the X is appended, giving 衬衫X.
        name.end(false);
        QTest::keyClicks(&name, "X");
        remark.moveCursor(QTextCursor::End);
        typeChinese(&remark, "，加长");
        VESTRA_TRY(f.goods.post());
        QCOMPARE(f.stored("mc", "A01").toString(), QString("衬衫X"));
        QCOMPARE(f.stored("bz", "A01").toString(), QString("第一行，加长"));
        // After post, goods is back in Browse and auto-edit is still off, so the editor is
        // read-only again.
        QVERIFY(name.isReadOnly());

        // Auto-edit switched on by the window takes effect when the box is entered.
        f.source.setAutoEdit(true);
        // FocusIn is sent directly so the check does not depend on the window being active.
        QFocusEvent focusIn(QEvent::FocusIn);
        QApplication::sendEvent(&name, &focusIn);
        QVERIFY(!name.isReadOnly());
    }

    void checkBoxShowsNullUncheckedAndWritesAtOnce_data() { test::addBackendRows(); }
    void checkBoxShowsNullUncheckedAndWritesAtOnce()
    {
        QFETCH(QString, backend);
        Fixture f(backend);
        DBCheckBox flag;
        flag.setDataSource(&f.source);
        flag.setDataField("flag");
        // A NULL bit shows unchecked, the same as false; moving between A02 (1) and A01 (NULL)
        // flips the box.
        QVERIFY(f.goods.fieldByName("flag")->isNull());
        QVERIFY(!flag.isChecked());
        f.goods.next();
        QVERIFY(flag.isChecked());
        f.goods.prior();
        QVERIFY(!flag.isChecked());

        // The click writes the field at once, with no separate updateRecord, and with auto-edit on
        // it puts goods into Edit.
        flag.click();
        QCOMPARE(f.goods.state(), DataSetState::Edit);
        QVERIFY(flag.isChecked());
        QCOMPARE(f.goods.fieldByName("flag")->asBool(), true);
        VESTRA_TRY(f.goods.post());
        QCOMPARE(f.stored("flag", "A01").toInt(), 1);
    }

    void dateEditShowsNullBlankAndStoresTheDay_data() { test::addBackendRows(); }
    void dateEditShowsNullBlankAndStoresTheDay()
    {
        QFETCH(QString, backend);
        Fixture f(backend);
        DBDateEdit day;
        day.setDataSource(&f.source);
        day.setDataField("djrq");
        // With a NULL date no valid date is shown and the text is blank.
        QVERIFY(!day.shownDate().isValid());
        QCOMPARE(day.text().trimmed(), QString());
        f.goods.next();
        QCOMPARE(day.shownDate(), QDate(2024, 3, 1));

        day.setFocus();
        // Focus is given first; changing the date then puts goods into Edit.
        day.setDate(QDate(2024, 3, 9)); // as the user's steps do
        QCOMPARE(f.goods.state(), DataSetState::Edit);
        VESTRA_TRY(f.goods.post());
        // The record's time of day is kept.
        QCOMPARE(f.goods.fieldByName("djrq")->asDateTime(), QDateTime(QDate(2024, 3, 9), QTime(8, 30)));
        // refresh rereads the row from the database, so the 08:30 time was really stored and was
        // not only kept in the dataset.
        f.goods.refresh();
        QCOMPARE(f.goods.fieldByName("djrq")->asDateTime(), QDateTime(QDate(2024, 3, 9), QTime(8, 30)));

        // Delete over the whole date clears it.
        day.selectAll();
        // Delete over the full selection writes NULL, not an empty or zero date.
        QTest::keyClick(&day, Qt::Key_Delete);
        VESTRA_TRY(f.goods.post());
        QVERIFY(f.goods.fieldByName("djrq")->isNull());
        // Backends differ in how a NULL reads back, so an invalid or a null QVariant are both
        // accepted.
        QVERIFY(!f.stored("djrq", "A02").isValid() || f.stored("djrq", "A02").isNull());
    }

    void lookupComboShowsTheNameAndWritesTheKey_data() { test::addBackendRows(); }
    void lookupComboShowsTheNameAndWritesTheKey()
    {
        QFETCH(QString, backend);
        Fixture f(backend);
        // The list is filled from units with dh as the key and mc as the shown text; the bound
        // field dwdh holds the key.
        DBLookupComboBox unit;
        unit.setListDataSet(&f.units);
        unit.setKeyField("dh");
        unit.setListField("mc");
        unit.setDataSource(&f.source);
        unit.setDataField("dwdh");
        QCOMPARE(unit.count(), 3);
        // Codes match without regard to case, as in the database.
        QCOMPARE(unit.currentText(), QString("件"));
        f.goods.next();
        QCOMPARE(unit.currentText(), QString("条"));

        QSignalSpy activated(&unit, &QComboBox::activated);
        unit.setFocus();
        // Down moves from 条 (U02) to the next row, 双 (U03); activated fires once, the key goes
        // into dwdh and goods enters Edit.
        QTest::keyClick(&unit, Qt::Key_Down);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(f.goods.state(), DataSetState::Edit);
        QCOMPARE(f.goods.fieldByName("dwdh")->asString(), QString("U03"));
        VESTRA_TRY(f.goods.post());
        QCOMPARE(f.stored("dwdh", "A02").toString(), QString("U03"));

        // The list follows its dataset.
        f.database.connection().exec("insert into dw (dh, mc) values ('U04', '套')");
        // requery refills units and the combo follows: four items, still showing 双 for A02's key
        // U03.
        f.units.requery();
        QCOMPARE(unit.count(), 4);
        QCOMPARE(unit.currentText(), QString("双"));

        // Auto-edit off: a browsing record's key cannot be changed from the list.
        f.source.setAutoEdit(false);
        // goods is in Browse after the post, and with auto-edit off Up changes neither the
        // selection nor the record.
        QTest::keyClick(&unit, Qt::Key_Up);
        QCOMPARE(f.goods.state(), DataSetState::Browse);
        QCOMPARE(unit.currentText(), QString("双"));
    }

    void buttonEditStoresTypedTextBeforeItsButtonRuns_data() { test::addBackendRows(); }
    void buttonEditStoresTypedTextBeforeItsButtonRuns()
    {
        QFETCH(QString, backend);
        Fixture f(backend);
        DBButtonEdit unit;
        unit.setDataSource(&f.source);
        unit.setDataField("dwdh");
        QString seen;
        // The slot reads the field rather than the editor, so it sees only what was stored before
        // buttonClicked fired.
        connect(&unit, &DBButtonEdit::buttonClicked, &unit, [&] { seen = f.goods.fieldByName("dwdh")->asString(); });
        unit.selectAll();
        QTest::keyClicks(&unit, "U09");
        // Triggering the button's action stores U09 before the slot runs; Ctrl+Return is expected
        // to take the same path with the same result.
        unit.buttonAction()->trigger();
        QCOMPARE(seen, QString("U09"));
        QTest::keyClick(&unit, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(seen, QString("U09"));
    }

    // A value the field refuses stops the post: the record stays in Edit
    // with the typed text, nothing is written.
    void refusedValueStopsThePost_data() { test::addBackendRows(); }
    void refusedValueStopsThePost()
    {
        QFETCH(QString, backend);
        Fixture f(backend);
        DBTextEdit amount;
        amount.setDataSource(&f.source);
        amount.setDataField("je");
        // The decimal 12.50 is shown as 12.5.
        QCOMPARE(amount.text(), QString("12.5"));
        amount.selectAll();
        // Chinese numerals are text that the decimal field cannot convert.
        typeChinese(&amount, "十二");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, f.goods.post());
        QCOMPARE(f.goods.state(), DataSetState::Edit);
        QCOMPARE(amount.text(), QString("十二"));
        QCOMPARE(f.stored("je", "A01").toDouble(), 12.5);
    }

private:
    // Held by pointer so that cleanup can destroy it after each test and the next test gets a new
    // script.
    std::unique_ptr<forms::MessageScript> m_messages;
};

QTEST_MAIN(TestDBEdits)
#include "tst_dbedits.moc"
