// The password window on every backend: the old password must match, the
// new one and its confirmation agree without their surrounding blanks, an
// empty password is allowed, and what is stored is a hash the login accepts.
#include "admin/ufrmchgmm.h"
#include "common/password.h"
#include "common/runtime.h"
#include "tests/support/appfixture.h"

#include <QLineEdit>
#include <QTest>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::queryText;

// Drives the password-change window as a data-driven Qt test. change_data builds five rows for
// each backend from test::testBackends(), and change runs one row. Each run opens frmChgMM in a
// fresh AppFixture, fills the three edits and clicks BtnChange. It then checks the single message
// shown, whether the window closed, and admin's stored password, which it verifies through
// VerifyPassword rather than comparing it as text.
class TestPassword : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void change_data();
    void change();
};

void TestPassword::change_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    // For the three accepted rows this is the trimmed new password; for the two refused rows it
    // stays "admin", because nothing may be written.
    QTest::addColumn<QString>("storedMatches"); // the password the stored form accepts afterwards
    QTest::addColumn<bool>("closes");
    const QString done = QStringLiteral("密码更新成功，下次登录系统请用新密码！");
    for (const QString &backend : test::testBackends()) {
        // The backend prefix keeps row names unique, since every backend repeats the same five
        // cases; in "blanks trimmed", " admin " still matches and "  neu 1  " equals "neu 1" once
        // trimmed.
        auto row = [&](const char *name) { return &QTest::newRow(qPrintable(backend + QLatin1Char(' ') + QLatin1String(name))); };
        *row("changed") << backend << "admin" << "new-secret" << "new-secret" << done << "new-secret" << true;
        *row("blanks trimmed") << backend << " admin " << "  neu 1  " << "neu 1" << done << "neu 1" << true;
        *row("empty accepted") << backend << "admin" << "" << "   " << done << "" << true;
        *row("old password wrong") << backend << "Admin" << "x1" << "x1" << QStringLiteral("旧密码不正确！") << "admin" << false;
        *row("confirmation differs") << backend << "admin" << "x1" << "x2"
                                     << QStringLiteral("新密码与确认密码不同，无法更新！") << "admin" << false;
    }
}

void TestPassword::change()
{
    QFETCH(QString, backend);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    QFETCH(QString, storedMatches);
    QFETCH(bool, closes);

    AppFixture app(backend);
    // qobject_cast yields null if the opened form is not a TfrmChgMM, which QVERIFY then reports.
    auto *form = qobject_cast<TfrmChgMM *>(app.openForm(QStringLiteral("frmChgMM")));
    QVERIFY(form);
    form->edtOldPassword->setText(oldPassword);
    form->edtNewPassword->setText(newPassword);
    form->edtConfirmPassword->setText(confirmation);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnChange")));
    QCOMPARE(app.messages().texts(), QStringList{message});
    // Events are processed first so that a close requested by the click has taken effect before
    // the window is looked up.
    AppFixture::processEvents();
    QCOMPARE(app.findWindow(QStringLiteral("frmChgMM")) == nullptr, closes);

    const QString stored = queryText(QStringLiteral("select password from ygda where dh = 'admin'"));
    // Any PasswordCheck result other than Wrong counts as accepted here.
    QVERIFY(VerifyPassword(storedMatches, stored) != db::PasswordCheck::Wrong);
    if (closes) {
        QVERIFY(VerifyPassword(QStringLiteral("admin"), stored) == db::PasswordCheck::Wrong);
        // A hash, never the text itself; the user stays signed in.
        QVERIFY(!stored.contains(newPassword.trimmed()) || newPassword.trimmed().isEmpty());
        QCOMPARE(CurrentUserNo, QStringLiteral("admin"));
    }
}

QTEST_MAIN(TestPassword)
#include "tst_password.moc"
