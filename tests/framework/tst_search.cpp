/*
 * Tests the public search dialog, the two functions that build its SQL, and the free-SQL window.
 * Each test opens a fresh SharedDataModule, and the data-driven tests repeat for every row that
 * test::addBackendRows adds. SearchDialog creates a TfrmPublicSearch and runs its base statement.
 * search() then drives the field, operator and value boxes the way a user would, and column()
 * reads ResultData back as text. forms::MessageScript records the messages shown and takes over
 * each modal run through onModal, where a test inspects the dialog and then closes it. Form
 * factories added with RegisterFormClass stay registered until ClearFormClasses is called, so each
 * test that adds one clears it at its end.
 */
#include "common/runtime.h"
#include "framework/uformregistry.h"
#include "framework/ufrmordersearch.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/settings/settings.h"
#include "platform/widgets/dbgrid.h"
#include "tests/common/shareddatamodule.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace vestra;
using vestra::test::SharedDataModule;

namespace {

// The values are passed straight to cbOperator's setCurrentIndex and cast to SearchOperator, so
// these tests rely on this order matching both the combo's items and that enum.
enum Op { Equal = 0, Greater, Less, NotEqual, Contains, Between };

// The search dialog of one test on a fresh database, its boxes by name.
struct SearchDialog {
    // SetupSearch already runs the base statement and fills the grid; the dialog test sees 8 rows
    // before any search, and a rejected statement shows its message here, during construction.
    explicit SearchDialog(const QString &caption, const QString &baseSql)
        : dialog(CreateForm<TfrmPublicSearch>())
    {
        dialog->SetupSearch(caption, baseSql);
    }
    // Each test declares its SearchDialog after its SharedDataModule, so C++ destroys the dialog
    // first and it is freed while the database still exists. Flushing DeferredDelete makes the
    // deleteLater from closeWindow happen now rather than in a later test.
    ~SearchDialog()
    {
        if (dialog)
            dialog->closeWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // findChild returns nullptr when no child has that name, and callers dereference the result
    // directly.
    template <typename T>
    T *child(const char *name) const { return dialog->findChild<T *>(QLatin1String(name)); }

    // Fills the condition row as a user would and presses 查询.
    void search(const QString &caption, int op, const QString &value, const QString &second = {})
    {
        // findText returns -1 for an unknown caption, and index -1 leaves no field selected;
        // typedValuesAreValues sets -1 on purpose to reach the "choose a field" message.
        auto *field = child<QComboBox>("cbField");
        field->setCurrentIndex(field->findText(caption));
        child<QComboBox>("cbOperator")->setCurrentIndex(op);
        child<QLineEdit>("edtValue")->setText(value);
        // The second box is set on every call, even to an empty string, so a value left from an
        // earlier Between search is not carried into the next one.
        child<QLineEdit>("edtValue2")->setText(second);
        child<QPushButton>("BtnSearch")->click();
    }
    // Reads one column of every record by row index and converts it with toString, so numbers
    // compare in their string form, such as "004" from a text code.
    QStringList column(int index) const
    {
        QStringList values;
        db::DataSet *rows = dialog->ResultData();
        for (int row = 0; row < rows->recordCount(); ++row)
            values.append(rows->value(row, index).toString());
        return values;
    }

    // A QPointer becomes null if the dialog is deleted elsewhere, which lets the destructor skip
    // closeWindow.
    QPointer<TfrmPublicSearch> dialog;
};

// Captions come back in the order of columns(), one per grid column.
QStringList gridCaptions(const widgets::DBGrid &grid)
{
    QStringList captions;
    for (const widgets::DBGridColumn *column : grid.columns())
        captions.append(column->caption());
    return captions;
}

} // namespace

class TestSearch : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<settings::ScopedRegistryFile> m_registry;

private Q_SLOTS:
    // Settings go to an ini file in a temporary folder, and test mode points QStandardPaths away
    // from the user's folders. The user number is set once here and holds for the whole run.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        m_registry = std::make_unique<settings::ScopedRegistryFile>(m_dir.filePath("registry.ini"));
        CurrentUserNo = "admin";
    }

    // The condition text per operator and value class: typed values are
    // always quoted (quotes doubled), numbers must be numbers.
    void conditionText_data()
    {
        QTest::addColumn<int>("valueClass");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("second");
        // The expected text starts with " and " because SearchStatement appends the condition as
        // given.
        QTest::addColumn<QString>("expected"); // "!" = refused

        // The enum values are cast to int so they match the int columns declared above.
        const int text = int(SearchValueClass::Text), number = int(SearchValueClass::Number),
                  date = int(SearchValueClass::Date), none = int(SearchValueClass::None);
        // The value is trimmed before quoting, so " 001 " becomes '001'.
        QTest::newRow("text equal, trimmed") << text << int(Equal) << " 001 " << "" << " and E = '001'";
        QTest::newRow("text contains") << text << int(Contains) << "件" << "" << " and E like '%件%'";
        QTest::newRow("text between") << text << int(Between) << "001" << "003" << " and E >= '001' and E <= '003'";
        QTest::newRow("text quote doubled") << text << int(NotEqual) << "O'Neil" << "" << " and E <> 'O''Neil'";
        // Every quote is doubled, so x' becomes x'' and the whole typed text stays inside one
        // string literal.
        QTest::newRow("text injection stays a value")
            << text << int(Equal) << "x' or '1'='1" << "" << " and E = 'x'' or ''1''=''1'";
        QTest::newRow("number greater") << number << int(Greater) << "12.5" << "" << " and E > 12.5";
        // For a number or a date, Contains has no like form and compares with equality.
        QTest::newRow("number contains compares equal") << number << int(Contains) << "-3" << "" << " and E = -3";
        // The number text is not kept as typed: "+1" comes out as 1, while ".5" stays .5.
        QTest::newRow("number between") << number << int(Between) << "+1" << ".5" << " and E >= 1 and E <= .5";
        // Text that is not a number throws SearchInputError instead of reaching the SQL. An empty
        // value is refused too, and so is a bad second value even when the first is valid.
        QTest::newRow("number not a number") << number << int(Less) << "1 or 1=1" << "" << "!";
        QTest::newRow("number empty") << number << int(Equal) << "" << "" << "!";
        QTest::newRow("number second value not a number") << number << int(Between) << "1" << "9'" << "!";
        QTest::newRow("date less") << date << int(Less) << "2024-03-01" << "" << " and E < '2024-03-01'";
        QTest::newRow("date contains compares equal") << date << int(Contains) << "2024-03-01" << "" << " and E = '2024-03-01'";
        // With no value class, any operator and value give an empty condition.
        QTest::newRow("no class, no condition") << none << int(Equal) << "x" << "" << "";
    }
    void conditionText()
    {
        QFETCH(int, valueClass);
        QFETCH(int, op);
        QFETCH(QString, value);
        QFETCH(QString, second);
        QFETCH(QString, expected);
        // The call is wrapped in a lambda so QVERIFY_THROWS_EXCEPTION can evaluate it inside its
        // own try block.
        const auto build = [&] {
            return SearchCondition("E", SearchValueClass(valueClass), SearchOperator(op), value, second);
        };
        if (expected == "!")
            QVERIFY_THROWS_EXCEPTION(SearchInputError, build());
        else
            QCOMPARE(build(), expected);
    }

    // The condition goes after the statement's own where, or after " where 1=1 ",
    // ahead of an ORDER BY or a comment at the end, and an OR of the
    // statement's own condition does not let the search's be bypassed.
    void statementWithAndWithoutWhere_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        // Without a where, " where 1=1 " is appended before the condition, which is why the
        // expected text has two spaces before "and".
        QTest::newRow("no where") << "select dh,mc from dw" << "select dh,mc from dw where 1=1  and X";
        // The statement's own where is kept, its trailing space included, and the condition goes
        // after it.
        QTest::newRow("where") << "select csdh,mc from khcsda where khcsflag = 2 "
                               << "select csdh,mc from khcsda where khcsflag = 2 and X ";
        QTest::newRow("lower-case where on a new line") << "select dh from ck\nwhere flag=1" << "select dh from ck\nwhere flag=1 and X";
        // A where inside parentheses belongs to the sub-select, so the outer statement still gets
        // " where 1=1 ".
        QTest::newRow("where only inside a sub-select")
            << "select dh,(select max(mc) from ys where ys.dh=dw.dh) as mc from dw"
            << "select dh,(select max(mc) from ys where ys.dh=dw.dh) as mc from dw where 1=1  and X";
        QTest::newRow("where of the statement, sub-select after it")
            << "select dh from dw where dh in (select dh from ys)" << "select dh from dw where dh in (select dh from ys) and X";
        QTest::newRow("order by") << "select dh,mc from dw order by dh" << "select dh,mc from dw where 1=1  and X order by dh";
        // The existing or-condition is wrapped in parentheses; without them, "flag=1 or flag=2 and
        // X" would let flag=1 rows through without X.
        QTest::newRow("where with or, order by")
            << "select dh from ck where flag=1 or flag=2 order by dh" << "select dh from ck where (flag=1 or flag=2) and X order by dh";
        // The condition goes before the trailing comment, which would otherwise turn it into
        // comment text.
        QTest::newRow("comment at the end") << "select dh from dw -- all units" << "select dh from dw where 1=1  and X -- all units";
    }
    void statementWithAndWithoutWhere()
    {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QCOMPARE(SearchStatement(base, " and X"), expected);
    }

    void dialog_data() { test::addBackendRows(); }

    // The dialog opens with every row under the captions and narrows them
    // by 包含 and 在...之间; an empty operator shows every row again.
    void dialog()
    {
        QFETCH(QString, backend);
        SharedDataModule data(backend);
        forms::MessageScript messages;
        SearchDialog search("单位资料", "select dh,mc from dw");

        auto *grid = search.child<widgets::DBGrid>("DBGrid1");
        QCOMPARE(gridCaptions(*grid), QStringList({"代号", "名称"}));
        QCOMPARE(search.dialog->windowTitle(), QString("单位资料"));
        const int all = search.dialog->ResultData()->recordCount();
        QCOMPARE(all, 8);
        // The second value box is hidden until Between is chosen, as checked again below.
        QVERIFY(!search.child<QLineEdit>("edtValue2")->isVisibleTo(search.dialog));

        search.search("名称", Contains, "件");
        QCOMPARE(search.column(1), QStringList({"件"}));

        search.search("代号", Between, "001", "003");
        QVERIFY(search.child<QLineEdit>("edtValue2")->isVisibleTo(search.dialog));
        QCOMPARE(search.column(0), QStringList({"001", "002", "003"}));
        QVERIFY(search.dialog->lastStatement().contains("WHERE 1=1"));

        // Index -1 means no operator, and a search with no operator brings back all 8 rows.
        search.child<QComboBox>("cbOperator")->setCurrentIndex(-1);
        search.child<QPushButton>("BtnSearch")->click();
        QCOMPARE(search.dialog->ResultData()->recordCount(), all);
        QVERIFY(messages.shown().isEmpty());
        // The columns are made once: a narrower result keeps them.
        QCOMPARE(grid->columns().size(), 2);

        // A statement the server rejects is reported; the dialog opens empty.
        SearchDialog broken("单位资料", "select nosuchcolumn from dw");
        // The broken statement is reported once, when SearchDialog's constructor calls
        // SetupSearch, and the result set is left closed.
        QCOMPARE(messages.shown().size(), 1);
        QVERIFY(!broken.dialog->ResultData()->isActive());
    }

    void statementWithWhereAndAliases_data() { test::addBackendRows(); }

    // The supplier search: its own where is kept, and a condition on an
    // aliased column names the column behind the alias.
    void statementWithWhereAndAliases()
    {
        QFETCH(QString, backend);
        SharedDataModule data(backend);
        db::Connection &c = data.connection();
        VESTRA_TRY(c.exec("insert into khcsda (khcsdh,khcsflag,mc) values ('S01','2','华南布业')"));
        VESTRA_TRY(c.exec("insert into khcsda (khcsdh,khcsflag,mc) values ('S02','2','东方鞋材')"));
        VESTRA_TRY(c.exec("insert into khcsda (khcsdh,khcsflag,mc) values ('C01','1','东方百货')"));
        forms::MessageScript messages;
        // The base statement keeps its own "khcsflag = 2" filter, so C01 is never listed.
        SearchDialog search("厂商资料查询", "select khcsdh as csdh,mc,gj,address,tel,fax from khcsda where khcsflag = 2 ");
        QCOMPARE(search.column(0), QStringList({"S01", "S02"}));

        search.search("厂商代号", Equal, "s02"); // text compares without case
        QCOMPARE(search.column(0), QStringList({"S02"}));
        search.search("名称", Contains, "东方");
        QCOMPARE(search.column(0), QStringList({"S02"}));
        // The base statement has its own where, so no "1=1" is added.
        QVERIFY(!search.dialog->lastStatement().contains("1=1"));
        QVERIFY(messages.shown().isEmpty());
    }

    void typedValuesAreValues_data() { test::addBackendRows(); }

    // A quote in a typed value neither breaks nor widens the statement; a
    // number-class value that is no number, and an operator without a field,
    // are refused and change nothing.
    void typedValuesAreValues()
    {
        QFETCH(QString, backend);
        SharedDataModule data(backend);
        VESTRA_TRY(data.connection().exec("insert into dw (dh,mc,flag) values ('009','O''Neil',0)"));
        forms::MessageScript messages;
        SearchDialog search("单位资料", "select dh,mc,flag from dw");

        search.search("名称", Equal, "O'Neil");
        QCOMPARE(search.column(0), QStringList({"009"}));
        // With the quotes doubled, the whole text is compared as one name, which matches no row
        // instead of every row.
        search.search("名称", Equal, "x' or '1'='1");
        QCOMPARE(search.dialog->ResultData()->recordCount(), 0);
        QVERIFY(messages.shown().isEmpty());

        search.search("使用标识", Equal, "0");
        QCOMPARE(search.column(0), QStringList({"009"}));
        const QString statement = search.dialog->lastStatement();
        // A refused number shows one message quoting the value and leaves lastStatement and the
        // listed rows as they were.
        search.search("使用标识", Equal, "0 or 1=1");
        QCOMPARE(messages.texts().size(), 1);
        QVERIFY(messages.texts().constFirst().contains("0 or 1=1"));
        QCOMPARE(search.dialog->lastStatement(), statement);
        QCOMPARE(search.column(0), QStringList({"009"}));

        // Clearing the recorded messages lets the next comparison see only the message about the
        // missing field.
        messages.clear();
        search.child<QComboBox>("cbField")->setCurrentIndex(-1);
        search.child<QComboBox>("cbOperator")->setCurrentIndex(Equal);
        search.child<QPushButton>("BtnSearch")->click();
        QCOMPARE(messages.texts(), QStringList({"请先选择要查询的字段！"}));
        QCOMPARE(search.dialog->lastStatement(), statement);
    }

    void decimalColumnsCompareAsNumbers_data() { test::addBackendRows(); }

    // A price is searched as a number from the first search on.
    void decimalColumnsCompareAsNumbers()
    {
        QFETCH(QString, backend);
        SharedDataModule data(backend);
        db::Connection &c = data.connection();
        VESTRA_TRY(c.exec("insert into cpda (item,pm,lsj) values ('A1','衬衫',89.5)"));
        VESTRA_TRY(c.exec("insert into cpda (item,pm,lsj) values ('A2','长裤',120)"));
        VESTRA_TRY(c.exec("insert into cpda (item,pm,lsj) values ('A3','皮鞋',360)"));
        forms::MessageScript messages;
        SearchDialog search("产品资料", "select item,pm,lsj from cpda");
        // The price column's field name is taken from the result set and used as the text to find
        // in cbField.
        const QString price = search.dialog->ResultData()->field(2)->name();
        search.search(price, Greater, "100");
        QCOMPARE(search.column(0), QStringList({"A2", "A3"}));
        // Between includes both ends: 89.5 (A1) and 120 (A2) are listed, and 360 (A3) is not.
        search.search(price, Between, "89.5", "120");
        QCOMPARE(search.column(0), QStringList({"A1", "A2"}));
        QVERIFY(messages.shown().isEmpty());
    }

    void pickHandBack_data()
    {
        QTest::addColumn<QString>("button"); // "" closes by the frame
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("确定") << "BtnOK" << true;
        QTest::newRow("取消") << "BtnCancel" << false;
        QTest::newRow("window frame") << "" << false;
    }

    // Only 确定 confirms; PickResult is the dialog's rows on the chosen row
    // until the dialog is freed.
    void pickHandBack()
    {
        QFETCH(QString, button);
        QFETCH(bool, confirmed);
        SharedDataModule data("sqlite");
        forms::MessageScript messages;
        // Both globals start opposite to the expected outcome, so the comparisons below prove the
        // dialog wrote them.
        PickConfirmed = !confirmed;
        PickResult = nullptr;
        messages.onModal([&](QDialog &host) {
            auto *dialog = host.findChild<TfrmPublicSearch *>();
            QVERIFY(dialog);
            // locate makes 004 the current row before closing, so PickResult must be on that row.
            dialog->ResultData()->locate("代号", "004");
            if (button.isEmpty())
                host.reject();
            else
                host.findChild<QPushButton *>(button)->click();
        });
        auto *dialog = CreateForm<TfrmPublicSearch>();
        dialog->SetupSearch("单位资料", "select dh,mc from dw");
        // This modal run is handled by the onModal callback above, which presses the button of
        // this data row or closes the host.
        forms::ShowModalForm(dialog);

        QCOMPARE(PickConfirmed, confirmed);
        QVERIFY(PickResult);
        QCOMPARE(PickResult->field(0)->asString(), QString("004"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // PickResult reads as null once the deferred delete has freed the dialog.
        QVERIFY(!PickResult); // freed with its dialog, never dangling
    }

    // A double-click in the supplier search shows the supplier window on
    // that supplier, modally; other searches open nothing.
    void doubleClickShowsPartner()
    {
        SharedDataModule data("sqlite");
        db::Connection &c = data.connection();
        VESTRA_TRY(c.exec("insert into khcsda (khcsdh,khcsflag,mc) values ('S01','2','华南布业')"));
        VESTRA_TRY(c.exec("insert into khcsda (khcsdh,khcsflag,mc) values ('S02','2','东方鞋材')"));
        forms::MessageScript messages;
        // The factory builds a frmcsda window whose MastData is opened on DMPublic->ADCNN, so the
        // callback can read the shown supplier's code.
        RegisterFormClass("Tfrmcsda", [](QWidget *) -> TfrmBase * {
            auto *window = CreateForm<TfrmBase>(QStringLiteral("frmcsda"));
            auto *rows = new db::DataSet(DMPublic->ADCNN, window);
            rows->setObjectName("MastData");
            rows->setSql("select khcsdh as csdh, mc from khcsda where khcsflag='2'");
            rows->open();
            return window;
        });
        QString shown;
        messages.onModal([&](QDialog &host) {
            // The window is shown with its controls, not as an empty host.
            auto *window = host.findChild<TfrmBase *>("frmcsda");
            QVERIFY(window && window->isVisibleTo(&host));
            shown = host.findChild<db::DataSet *>("MastData")->fieldByName("csdh")->asString();
            host.reject();
        });

        SearchDialog units("单位资料", "select dh,mc from dw");
        units.dialog->DBGrid1DblClick();
        // Double-clicking the unit search starts no modal run.
        QVERIFY(messages.modalRuns().isEmpty());

        SearchDialog suppliers("厂商资料查询", "select khcsdh as csdh,mc,gj,address,tel,fax from khcsda where khcsflag = 2 ");
        // Moving to the last record makes S02 the current row, the row the double-click passes on.
        suppliers.dialog->ResultData()->last();
        suppliers.dialog->DBGrid1DblClick();
        QCOMPARE(shown, QString("S02"));
        // Removes the factory so later tests cannot create this window.
        ClearFormClasses();
    }

    // Typing in the value box goes to the first row where some field equals
    // the text; Enter there does not confirm the dialog.
    void typingFindsTheRow()
    {
        SharedDataModule data("sqlite");
        forms::MessageScript messages;
        SearchDialog search("单位资料", "select dh,mc from dw");
        // The dialog is shown so the line edit can take focus and receive key events.
        search.dialog->show();
        auto *value = search.child<QLineEdit>("edtValue");
        value->setFocus();
        // A key event with Key_unknown carries only the text "双", which moves the current row to
        // the first record with a field equal to it, 004.
        QTest::sendKeyEvent(QTest::Click, value, Qt::Key_unknown, QString("双"), Qt::NoModifier);
        QCOMPARE(search.dialog->ResultData()->field(0)->asString(), QString("004"));
        value->clear();
        QTest::keyClicks(value, "006");
        // Return in the value box looks up 006 and leaves the dialog open.
        QTest::keyClick(value, Qt::Key_Return);
        QCOMPARE(search.dialog->ResultData()->field(1)->asString(), QString("条"));
        QVERIFY(!search.dialog->isClosing());
    }

    // The free-SQL window fills each grid from its own memo.
    void freeSqlWindow()
    {
        SharedDataModule data("sqlite");
        forms::MessageScript messages;
        auto *window = CreateForm<TfrmOrderSearch>();
        window->MemoMaster->setPlainText("select dh,mc from dw");
        window->MemoDetail->setPlainText("select dh from ys");
        window->findChild<QPushButton *>("BtnSearch")->click();
        // Each grid gets one column per result column: two from the master statement and one from
        // the detail statement.
        QCOMPARE(window->MasterData->recordCount(), 8);
        QCOMPARE(window->findChild<widgets::DBGrid *>("GridMaster")->columns().size(), 2);
        QCOMPARE(window->findChild<widgets::DBGrid *>("GridDetail")->columns().size(), 1);
        QVERIFY(messages.shown().isEmpty());
        // The window is closed and the deferred delete is flushed before the database module is
        // destroyed.
        window->closeWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The look of the dialog, for a person to check.
    void screenshot()
    {
        SharedDataModule data("sqlite");
        forms::MessageScript messages;
        SearchDialog search("单位资料查询", "select dh,mc,flag from dw");
        search.search("代号", Between, "002", "006");
        search.dialog->show();
        // The short wait lets the dialog paint before grab() captures it.
        QTest::qWait(50);
        const QString folder = qEnvironmentVariable("VESTRA_SCREENS");
        // The picture is saved only when VESTRA_SCREENS names a folder, so the test otherwise
        // makes no file.
        if (!folder.isEmpty())
            search.dialog->grab().save(folder + "/search.png");
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
