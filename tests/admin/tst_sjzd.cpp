// The data dictionary window on every backend: completing the dictionary
// from the catalog (only what is missing, and nothing the second time),
// captions edited here reaching the next window opened, column rows taking
// the chosen table, and the database refusing a duplicate table.
#include "admin/ufrmgroupinfo.h"
#include "admin/ufrmsjzd.h"
#include "common/captions.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/widgets/dbgrid.h"
#include "platform/widgets/dbnavigator.h"
#include "tests/support/appfixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::count;
using vestra::test::exec;
using vestra::test::queryText;

namespace {

using Nav = widgets::DBNavigator::Button;

// Opens the window registered as "frmsjzd" through the fixture and returns it as a Tfrmsjzd; the
// cast yields null for any other form, which every caller checks with QVERIFY before use.
Tfrmsjzd *openDictionary(AppFixture &app)
{
    auto *window = qobject_cast<Tfrmsjzd *>(app.openForm(QStringLiteral("frmsjzd")));
    // Pending events run before returning, so whatever the window queues while it is shown has run
    // before a caller reads its grids or datasets.
    AppFixture::processEvents();
    return window;
}

// The shipped tables the test takes out of the dictionary, and cbhsdjzt,
// the costing's own record of document states, which it never describes.
const QStringList &missingTables()
{
    // Built once on the first call and handed out by reference; ten names, which the first test
    // joins into an SQL IN list and walks to total up the catalog's columns.
    static const QStringList tables = {QStringLiteral("cbhsdjzt"), QStringLiteral("cbhsls"),  QStringLiteral("ckyjls"),    QStringLiteral("cpykc"),
                                       QStringLiteral("test"),    QStringLiteral("ydjqcbb"),   QStringLiteral("ydjqckb"),
                                       QStringLiteral("ydjqlscbb"), QStringLiteral("ydjqlsckb"), QStringLiteral("ygkq")};
    return tables;
}

} // namespace

// Each test slot has a _data slot that fills the backend column through test::addBackendRows, so
// QtTest runs the test once per row, each time with a new AppFixture on that backend.
class TestDictionary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readStructureAddsOnlyWhatIsMissing_data() { test::addBackendRows(); }
    void readStructureAddsOnlyWhatIsMissing();
    void editedCaptionReachesNextWindow_data() { test::addBackendRows(); }
    void editedCaptionReachesNextWindow();
    void duplicateTableRefusedByDatabase_data() { test::addBackendRows(); }
    void duplicateTableRefusedByDatabase();
};

void TestDictionary::readStructureAddsOnlyWhatIsMissing()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    // A dictionary that lacks nine tables, and one caption of a table it keeps.
    const QString list = QStringLiteral("'") + missingTables().join(QStringLiteral("','")) + QStringLiteral("'");
    exec(QStringLiteral("delete from sjzdzb where tablename in (%1)").arg(list));
    exec(QStringLiteral("delete from sjzdcb where tablename in (%1)").arg(list));
    exec(QStringLiteral("delete from sjzdcb where tablename='ck' and fieldname='mc'"));
    // Giving an existing row a caption of its own lets the test see later that reading the
    // structure leaves that row as it was.
    exec(QStringLiteral("update sjzdcb set dcompontcaption='仓库的代号' where tablename='ck' and fieldname='dh'"));
    // Baselines are taken after the deletions and before the window opens, so every later count is
    // measured against the trimmed dictionary.
    const int tables = count(QStringLiteral("select count(*) from sjzdzb"));
    const int columns = count(QStringLiteral("select count(*) from sjzdcb"));
    // The expectation follows the live catalog: one row for ck.mc plus every column of each listed
    // table. If those tables held 50 columns, expectedColumns would be 51 and the read would
    // return 10 + 51 = 61.
    int expectedColumns = 1; // ck.mc
    for (const QString &table : missingTables())
        expectedColumns += int(app.connection().columns(table).size());

    auto *form = openDictionary(app);
    QVERIFY(form);
    // On opening, the first header shows the table caption, the master is sorted by bz and the
    // detail by caption.
    QCOMPARE(form->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("表名称"));
    QCOMPARE(form->QryMaster->sort(), QStringLiteral("bz"));
    QCOMPARE(form->QryDetail->sort(), QStringLiteral("dcompontcaption"));

    // The return value counts rows added to both dictionary tables together.
    QCOMPARE(form->BtnReadStructureClick(), missingTables().size() + expectedColumns);
    QCOMPARE(count(QStringLiteral("select count(*) from sjzdzb")), tables + missingTables().size());
    QCOMPARE(count(QStringLiteral("select count(*) from sjzdcb")), columns + expectedColumns);
    for (const QString &table : missingTables()) {
        // New rows get no caption and no flag, but the field type is filled from the catalog.
        QCOMPARE(count(QStringLiteral("select count(*) from sjzdzb where tablename='%1' and tablecaption is null").arg(table)), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from sjzdcb where tablename='%1' and dcompontcaption is null and "
                                      "flag is null and fieldtype is not null")
                           .arg(table)),
                 int(app.connection().columns(table).size()));
    }
    // Types and stored lengths as the catalog gives them; existing rows untouched.
    QCOMPARE(queryText(QStringLiteral("select fieldtype from sjzdcb where tablename='ygkq' and fieldname='dh'")),
             QStringLiteral("nvarchar"));
    // queryText hands back the stored value as text, so the length compares as "12".
    QCOMPARE(queryText(QStringLiteral("select fieldlength from sjzdcb where tablename='ygkq' and fieldname='dh'")),
             QStringLiteral("12"));
    // ck.mc was deleted above, so this row is new and takes its length from the catalog.
    QCOMPARE(queryText(QStringLiteral("select fieldlength from sjzdcb where tablename='ck' and fieldname='mc'")),
             QStringLiteral("20"));
    QCOMPARE(queryText(QStringLiteral("select dcompontcaption from sjzdcb where tablename='ck' and fieldname='dh'")),
             QStringLiteral("仓库的代号"));

    // A second run finds nothing to add.
    QCOMPARE(form->BtnReadStructureClick(), 0);
    // The second run returns 0, the column count is unchanged and no message was shown.
    QCOMPARE(count(QStringLiteral("select count(*) from sjzdcb")), columns + expectedColumns);
    QCOMPARE(app.messages().texts(), QStringList());
}

void TestDictionary::editedCaptionReachesNextWindow()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    // The first group window shows the shipped caption. It is closed before editing so the later
    // open builds a new window.
    auto *groups = qobject_cast<Tfrmgroupinfo *>(app.openForm(QStringLiteral("frmgroupinfo")));
    QVERIFY(groups);
    QCOMPARE(groups->lblgroupname->text(), QStringLiteral("组名称"));
    QCOMPARE(CaptionField(QStringLiteral("组名称")), QStringLiteral("groupname"));
    groups->close();
    AppFixture::processEvents();

    auto *form = openDictionary(app);
    QVERIFY(form);
    // Edits one caption through the detail navigator. A failing QVERIFY inside the lambda returns
    // only from the lambda: the test is marked failed but the test function goes on.
    const auto editCaption = [form](const QString &table, const QString &field, const QString &caption) {
        QVERIFY(form->QryMaster->locate(QStringLiteral("tablename"), table));
        QVERIFY(form->QryDetail->locate(QStringLiteral("fieldname"), field));
        QVERIFY(AppFixture::clickButton(form->DBNavigator2, QStringLiteral("nbEdit")));
        form->QryDetail->fieldByName(QStringLiteral("dcompontcaption"))->setValue(caption);
        QVERIFY(AppFixture::clickButton(form->DBNavigator2, QStringLiteral("nbPost")));
    };
    editCaption(QStringLiteral("groupinfo"), QStringLiteral("groupname"), QStringLiteral("用户组名"));
    // After the locate, the detail shows only groupinfo's rows, two of them.
    QCOMPARE(form->QryDetail->recordCount(), 2);

    // The first row of a name gives its caption, edited or not: the size
    // table's dh comes after the department's.
    editCaption(QStringLiteral("cm"), QStringLiteral("dh"), QStringLiteral("尺码代号"));
    QCOMPARE(FieldCaption(QStringLiteral("dh")), QStringLiteral("代号"));
    editCaption(QStringLiteral("bm"), QStringLiteral("dh"), QStringLiteral("编码"));
    // Once the department's dh row holds a new caption, FieldCaption follows it.
    QCOMPARE(FieldCaption(QStringLiteral("dh")), QStringLiteral("编码"));
    // After the edit, the old group caption still leads to a field, this time zmc, while the new
    // caption leads to groupname.
    QCOMPARE(CaptionField(QStringLiteral("组名称")), QStringLiteral("zmc"));
    QCOMPARE(CaptionField(QStringLiteral("用户组名")), QStringLiteral("groupname"));

    // A column row added through the navigator takes the chosen table.
    QVERIFY(form->QryMaster->locate(QStringLiteral("tablename"), QStringLiteral("groupinfo")));
    // The new detail row already holds the master's table name before anything is typed.
    QVERIFY(AppFixture::clickButton(form->DBNavigator2, QStringLiteral("nbInsert")));
    QCOMPARE(form->QryDetail->fieldByName(QStringLiteral("tablename"))->asString(), QStringLiteral("groupinfo"));
    form->QryDetail->fieldByName(QStringLiteral("fieldname"))->setValue(QStringLiteral("groupmemo"));
    QVERIFY(AppFixture::clickButton(form->DBNavigator2, QStringLiteral("nbPost")));
    // The two existing rows plus the one just posted.
    QCOMPARE(count(QStringLiteral("select count(*) from sjzdcb where tablename='groupinfo'")), 3);
    // Deleted again after its question.
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(form->DBNavigator2, QStringLiteral("nbDelete")));
    // The question is the only message shown.
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("删除当前记录吗？")});
    QCOMPARE(count(QStringLiteral("select count(*) from sjzdcb where tablename='groupinfo'")), 2);

    // The next window opened shows the edited caption.
    groups = qobject_cast<Tfrmgroupinfo *>(app.openForm(QStringLiteral("frmgroupinfo")));
    QVERIFY(groups);
    QCOMPARE(groups->lblgroupname->text(), QStringLiteral("用户组名"));
    // Both the label and the grid's second column header read the edited caption.
    QCOMPARE(groups->DBGridEh1->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("用户组名"));
}

void TestDictionary::duplicateTableRefusedByDatabase()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    auto *form = openDictionary(app);
    QVERIFY(form);
    const int tables = count(QStringLiteral("select count(*) from sjzdzb"));
    // DBNavigator1 drives the master. The new master row starts with an empty detail.
    QVERIFY(AppFixture::clickButton(form->DBNavigator1, QStringLiteral("nbInsert")));
    QVERIFY(form->QryDetail->isEmpty()); // a new table has no columns yet
    // The shipped row is 'ck', so this name differs only in case, and the test expects the
    // database to refuse it on every backend.
    form->QryMaster->fieldByName(QStringLiteral("tablename"))->setValue(QStringLiteral("CK"));
    QVERIFY(AppFixture::clickButton(form->DBNavigator1, QStringLiteral("nbPost")));
    // The refusal shows exactly one message, an error, and adds no row.
    QCOMPARE(app.messages().shown().size(), 1);
    QCOMPARE(app.messages().shown().first().kind, forms::MessageKind::Error);
    QCOMPARE(count(QStringLiteral("select count(*) from sjzdzb")), tables);
    // The master stays in edit mode after the refusal, and only the cancel ends it.
    QVERIFY(form->QryMaster->isEditing());
    QVERIFY(AppFixture::clickButton(form->DBNavigator1, QStringLiteral("nbCancel")));
    QVERIFY(!form->QryMaster->isEditing());
}

// QTEST_MAIN creates the application and runs the test object. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestDictionary)
#include "tst_sjzd.moc"
