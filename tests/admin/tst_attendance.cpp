// The attendance list on every backend: the period includes its end day,
// an employee no longer in the archive is listed (without a name) only when
// no employee is chosen, a day without sign-out shows an empty time; and the
// export writes each kind under the name the extension rule gives.
#include "admin/ufrmykkq.h"
#include "platform/db/dataset.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;

namespace {

// The grid's rows as "dh|name|date|in|out".
QStringList gridRows(Tfrmykkq *form)
{
    // Reads each cell through the grid's model, trimmed, and sorts the rows so the comparisons do
    // not depend on the query's order.
    const QAbstractItemModel *model = form->DBGridEh1->model();
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString().trimmed();
        rows << cells.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

} // namespace

class TestAttendance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The data rows come from test::addBackendRows, and each supplies the backend name fetched
    // below.
    void listsPeriodAndEmployee_data() { test::addBackendRows(); }
    void listsPeriodAndEmployee();
    void extensionRule_data();
    void extensionRule();
    void exportsEveryKind();
};

void TestAttendance::listsPeriodAndEmployee()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    exec(QStringLiteral("insert into ygda (dh, mc, flag) values ('E01', '张三', 1)"));
    // Two rows fall on the first and last day of the month, one belongs to gone, who has no ygda
    // entry, and one each falls just before and just after the month, so those two must stay out
    // of the list.
    const char *rows[] = {
        "('admin', '2024-05-01', '08:01', '17:30')", "('E01', '2024-05-31', '09:00', NULL)",
        "('gone', '2024-05-15', '08:30', '18:00')",  "('admin', '2024-06-01', '08:00', '17:00')",
        "('E01', '2024-04-30', '08:00', '17:00')",
    };
    for (const char *row : rows)
        exec(QStringLiteral("insert into ygkq (dh, khrq, sbsj, xbsj) values ") + QLatin1String(row));

    auto *form = qobject_cast<Tfrmykkq *>(app.openForm(QStringLiteral("frmykkq")));
    QVERIFY(form);
    // A fresh form covers the first of the current month through today and shows no rows until it
    // is queried.
    QCOMPARE(form->dtpFrom->date(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    QCOMPARE(form->dtpTo->date(), QDate::currentDate());
    QVERIFY(form->cmbEmployee->findText(QStringLiteral("E01:张三")) >= 0);
    QCOMPARE(form->DBGridEh1->model()->rowCount(), 0);

    form->dtpFrom->setDate(QDate(2024, 5, 1));
    form->dtpTo->setDate(QDate(2024, 5, 31));
    // An empty employee text lists everyone: three rows inside the period, admin under 超级用户, and
    // gone with an empty name.
    form->cmbEmployee->setCurrentText(QString());
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnQuery")));
    QCOMPARE(gridRows(form), (QStringList{QStringLiteral("E01|张三|2024-05-31|09:00|"),
                                          QStringLiteral("admin|超级用户|2024-05-01|08:01|17:30"),
                                          QStringLiteral("gone||2024-05-15|08:30|18:00")}));

    // Both the combo's dh:name form and a bare dh pick E01 alone.
    for (const QString &chosen : {QStringLiteral("E01:张三"), QStringLiteral("E01")}) {
        form->cmbEmployee->setCurrentText(chosen);
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnQuery")));
        QCOMPARE(gridRows(form), QStringList{QStringLiteral("E01|张三|2024-05-31|09:00|")});
    }
    // Once chosen by its dh, an employee without an archive entry finds no rows, although its row
    // appears when everyone is listed.
    form->cmbEmployee->setCurrentText(QStringLiteral("gone"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnQuery")));
    QVERIFY(gridRows(form).isEmpty());
}

void TestAttendance::extensionRule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("written");
    // The extension is compared ignoring case, a different one is appended after the typed name,
    // and a name without a dot has no extension.
    QTest::newRow("appended") << "考勤" << "csv" << "考勤.csv";
    QTest::newRow("kept") << "考勤.csv" << "csv" << "考勤.csv";
    QTest::newRow("kept, other case") << "考勤.CSV" << "csv" << "考勤.CSV";
    QTest::newRow("other kind appended") << "考勤.csv" << "txt" << "考勤.csv.txt";
    QTest::newRow("no dot is no extension") << "考勤csv" << "csv" << "考勤csv.csv";
}

void TestAttendance::extensionRule()
{
    QFETCH(QString, typed);
    QFETCH(QString, extension);
    QFETCH(QString, written);
    QCOMPARE(WithExportExtension(typed, extension), written);
}

void TestAttendance::exportsEveryKind()
{
    // Export is checked on SQLite only, with one admin row whose sign-out time is NULL.
    AppFixture app(QStringLiteral("sqlite"));
    exec(QStringLiteral("insert into ygkq (dh, khrq, sbsj, xbsj) values ('admin', '2024-05-02', '08:00', NULL)"));
    auto *form = qobject_cast<Tfrmykkq *>(app.openForm(QStringLiteral("frmykkq")));
    form->dtpFrom->setDate(QDate(2024, 5, 1));
    form->dtpTo->setDate(QDate(2024, 5, 31));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnQuery")));
    QTemporaryDir folder;

    // What each kind's file must hold: the caption row and the record.
    const struct {
        const char *filter;
        QByteArray expected;
    } kinds[] = {
        {"*.csv", QByteArrayLiteral("\xEF\xBB\xBF") + QStringLiteral("员工编号,姓名,考勤日期,上班时间,下班时间\r\nadmin,超级用户,2024-05-02,08:00,\r\n").toUtf8()},
        {"*.txt", QByteArrayLiteral("\xEF\xBB\xBF") + QStringLiteral("员工编号\t姓名\t考勤日期\t上班时间\t下班时间\r\nadmin\t超级用户\t2024-05-02\t08:00\t\r\n").toUtf8()},
        {"*.htm", QStringLiteral("<td>超级用户</td>").toUtf8()},
        {"*.rtf", QByteArrayLiteral("\\u-29307?\\u32423?\\u29992?\\u25143?")},
        {"*.xlsx", QByteArrayLiteral("PK")},
    };
    for (const auto &kind : kinds) {
        const QString typed = folder.filePath(QStringLiteral("考勤"));
        app.messages().clear();
        // The dialog's suggested file name must equal the window title; the handler then picks the
        // kind's filter and types the name without an extension.
        app.messages().onModal([&](QDialog &dialog) {
            auto &files = static_cast<QFileDialog &>(dialog);
            QCOMPARE(files.selectedFiles().value(0).section(QLatin1Char('/'), -1), form->windowTitle());
            files.selectNameFilter(QLatin1String(kind.filter));
            files.selectFile(typed);
            dialog.accept();
        });
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnExport")));
        // The expected path is the typed name plus the filter without its star, e.g. "*.csv" gives
        // 考勤 followed by ".csv".
        const QString path = typed + QLatin1String(kind.filter).mid(1);
        QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("已成功导数据到文件“") + path + QStringLiteral("”")});
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray content = file.readAll();
        // Expectations starting with these three bytes are the whole-file comparisons.
        if (kind.expected.startsWith("\xEF\xBB\xBF"))
            QCOMPARE(content, kind.expected);
        else
            QVERIFY2(content.contains(kind.expected), kind.filter);
        // Exporting must leave no cells selected in the grid.
        QVERIFY(form->DBGridEh1->selectionModel()->selectedIndexes().isEmpty());
    }

    // Typed with its extension, the name stays; an existing file is only replaced when the user agrees.
    const QString typed = folder.filePath(QStringLiteral("考勤.csv"));
    app.messages().clear();
    app.messages().onModal([&](QDialog &dialog) {
        auto &files = static_cast<QFileDialog &>(dialog);
        files.selectNameFilter(QStringLiteral("*.csv"));
        files.selectFile(typed);
        dialog.accept();
    });
    // The file from the loop is emptied, so any replacement would show as a change in size.
    QFile::resize(typed, 0);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnExport")));
    QCOMPARE(app.messages().texts().size(), 1); // the question, answered No
    // Still empty, so the answer kept the existing file untouched.
    QCOMPARE(QFileInfo(typed).size(), 0);
}

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestAttendance)
#include "tst_attendance.moc"
