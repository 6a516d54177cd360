/*
 * Checks small text helpers and password storage. CheckCode rejects codes that contain ASCII or
 * ideographic spaces, and the messages it shows are read back through a MessageScript. SplitText
 * and TwoDigits are checked on edge cases. HashPassword must give salted argon2id texts, and
 * VerifyPassword must answer Ok, Wrong or OkRehash, the last for rows still stored in the older
 * encodePassword form.
 */
#include "common/codehelpers.h"
#include "common/password.h"
#include "platform/forms/messages.h"
#include <QtTest>

using namespace vestra;

class TestTextHelpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checkCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("messages");
        QTest::newRow("plain") << QStringLiteral("A01") << true << 0;
        QTest::newRow("empty") << QString() << true << 0;
        QTest::newRow("ascii space") << QStringLiteral("A 0 1") << false << 1;
        QTest::newRow("ideographic space") << QStringLiteral("A\u30000") << false << 1;
        // Two ASCII and two ideographic spaces give two messages, so CheckCode shows one message
        // per kind of space, not one per space.
        QTest::newRow("both kinds") << QStringLiteral(" A\u3000\u30001 ") << false << 2;
    }

    void checkCode()
    {
        QFETCH(QString, code);
        QFETCH(bool, ok);
        QFETCH(int, messages);
        // The script is created before CheckCode runs. It must collect exactly as many copies of
        // the one text as the row expects, each shown with the same caption.
        forms::MessageScript script;
        QCOMPARE(CheckCode(code), ok);
        QCOMPARE(script.texts(), QStringList(messages, QStringLiteral("编码不能包含有空格！")));
        for (const auto &shown : script.shown())
            QCOMPARE(shown.caption, QStringLiteral("提示"));
    }

    void splitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("parts") << QStringLiteral("a,bc,d") << QStringList({"a", "bc", "d"});
        QTest::newRow("trailing separator") << QStringLiteral("a,") << QStringList({"a", ""});
        QTest::newRow("empty middle") << QStringLiteral(",a,,b") << QStringList({"", "a", "", "b"});
        // Empty parts are kept, and empty text gives one empty part rather than none.
        QTest::newRow("empty text") << QString() << QStringList({""});
    }

    void splitText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        QCOMPARE(SplitText(text, QLatin1Char(',')), parts);
    }

    void twoDigits()
    {
        QCOMPARE(TwoDigits(0), QStringLiteral("00"));
        QCOMPARE(TwoDigits(7), QStringLiteral("07"));
        QCOMPARE(TwoDigits(12), QStringLiteral("12"));
        // Pads to at least two digits and never cuts longer numbers short.
        QCOMPARE(TwoDigits(2024), QStringLiteral("2024"));
    }

    // The old reversible form, still recognised in rows written before hashing.
    void legacyPasswordEncoding_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << QString() << QStringLiteral("004B004B");
        QTest::newRow("ascii") << QStringLiteral("ab1") << QStringLiteral("004B006100620031004B");
        // Blanks around the password are trimmed before encoding, so this gives the same stored
        // text as "ab1".
        QTest::newRow("blanks around") << QStringLiteral("  ab1 ") << QStringLiteral("004B006100620031004B");
        QTest::newRow("chinese, GBK bytes") << QStringLiteral("中") << QStringLiteral("004B00D600D0004B");
    }

    void legacyPasswordEncoding()
    {
        QFETCH(QString, password);
        QFETCH(QString, stored);
        QCOMPARE(db::encodePassword(password), stored);
        // Each legacy stored form is accepted as OkRehash, never plain Ok.
        QCOMPARE(VerifyPassword(password, stored), db::PasswordCheck::OkRehash);
    }

    void passwordHashes()
    {
        const QString first = HashPassword(QStringLiteral("secret"));
        const QString second = HashPassword(QStringLiteral("secret"));
        QVERIFY2(first.startsWith(QLatin1String("$argon2id$")), qPrintable(first));
        QVERIFY(!first.contains(QLatin1String("secret")));
        QVERIFY(first != second); // salted: two users with one password store different texts
        QVERIFY(first.size() <= 200); // fits ygda.password

        using db::PasswordCheck;
        const struct {
            const char *typed;
            QString stored;
            PasswordCheck expected;
        } cases[] = {
            {"secret", first, PasswordCheck::Ok},
            {"secret", second, PasswordCheck::Ok},
            {"  secret ", first, PasswordCheck::Ok}, // blanks around do not count
            {"Secret", first, PasswordCheck::Wrong},
            {"", first, PasswordCheck::Wrong},
            {"secret", first.left(first.size() - 4), PasswordCheck::Wrong}, // damaged hash
            {"secret", db::encodePassword(QStringLiteral("secret")), PasswordCheck::OkRehash},
            {"other", db::encodePassword(QStringLiteral("secret")), PasswordCheck::Wrong},
            {"secret", db::encodePassword(QStringLiteral("secret")) + QStringLiteral("  "), PasswordCheck::OkRehash},
            {"", QString(), PasswordCheck::Wrong}, // no password stored: nobody gets in
            {"", db::encodePassword(QString()), PasswordCheck::OkRehash},
            {"secret", QStringLiteral("secret"), PasswordCheck::Wrong}, // plain text is no stored form
        };
        // On failure, the message shows both the typed and the stored text of the case.
        for (const auto &c : cases)
            QVERIFY2(VerifyPassword(QString::fromUtf8(c.typed), c.stored) == c.expected,
                     qPrintable(QStringLiteral("'%1' against %2").arg(QString::fromUtf8(c.typed), c.stored)));
        // Non-ASCII passwords hash and verify, and a typed prefix of the password is Wrong.
        const QString chinese = HashPassword(QStringLiteral("管理"));
        QCOMPARE(VerifyPassword(QStringLiteral("管理"), chinese), PasswordCheck::Ok);
        QCOMPARE(VerifyPassword(QStringLiteral("管"), chinese), PasswordCheck::Wrong);
    }
};

QTEST_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
