#include "platform/db/connection.h"
#include "tests/support/testdb.h"

#include <QtTest>

using namespace vestra::db;
using vestra::test::Schema;
using vestra::test::TestDatabase;

class TestConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void execWithParameters_data() { vestra::test::addBackendRows(); }
    void execWithParameters()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Empty);
        Connection &c = db.connection();
        VESTRA_TRY(c.exec("create table t (code varchar(10), name varchar(20))"));
        VESTRA_TRY(c.exec("insert into t (code, name) values (:code, :name)",
                          {{"code", "001"}, {"name", "it's ':code'"}}));
        int affected = 0;
        VESTRA_TRY(affected = c.execAffected("update t set name = name where code = :c", {{"c", "001"}}));
        QCOMPARE(affected, 1);
        QSqlQuery q;
        VESTRA_TRY(q = c.exec("select name from t where code = " + QuotedStr("001")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("it's ':code'"));
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
