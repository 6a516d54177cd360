// The PostgreSQL server lost under a document window's 保存: stopped before
// the save, or gone in the middle of it (the session ended by the server
// while the save's statements run). The clerk is told in Chinese that the
// connection is lost, that the document is still in the window and to press
// 保存 again once the server is back (the server's words below); nothing of
// the save is stored; the window stays in editing with every line; and the
// next 保存 after the server is back stores the document once, without
// restarting the program. The test runs its own server, which it stops.
// On SQLite the same for a database file moved away under the program.
#include "common/dbhelpers.h"
#include "framework/udmlookup.h"
#include "framework/ufrmordmulite.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "tests/support/appfixture.h"
#include "tests/support/throwawayserver.h"

#include <QFile>
#include <QTest>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;
using vestra::test::queryText;

namespace {

// Warehouses 01 and 02, customer K001, supplier S001, salesman Y01; P200 in
// size S and colour 红, 5 in each warehouse.
void addShop()
{
    exec("insert into ck (dh,mc,flag) values ('01','总仓',1)");
    exec("insert into ck (dh,mc,flag) values ('02','门店',1)");
    exec("insert into cm (dh,mc,flag) values ('Z01','S',1)");
    exec("insert into ys (dh,mc,flag) values ('C01','红',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('K001','1','客户乙',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S001','2','供应商甲',1)");
    exec("insert into ygda (dh,mc,ywyflag,flag) values ('Y01','王销售',1,1)");
    exec("insert into cpda (item,pm,dwdh,cbj,lsj,zk,zdsj,gysdh,flag) "
         "values ('P200','羊毛衫','001',100,200,80,100,'S001',1)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('01','P200','Z01','C01',5,5,'6900200')");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('02','P200','Z01','C01',5,5,'6900201')");
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
}

// The stock rows, and how many headers and lines the document's tables hold.
QString storedState(const QString &headerTable, const QString &lineTable)
{
    QStringList parts;
    db::Connection &c = SharedConnection();
    QSqlQuery stock = c.exec(QStringLiteral("select ckdh, item, cksl from cpkc order by ckdh, item"));
    while (stock.next())
        parts << stock.value(0).toString() + QLatin1Char('/') + stock.value(1).toString() + QLatin1Char('=')
                     + db::Decimal::fromVariant(stock.value(2)).toString();
    parts << QStringLiteral("headers=") + queryText(QStringLiteral("select count(*) from ") + headerTable);
    parts << QStringLiteral("lines=") + queryText(QStringLiteral("select count(*) from ") + lineTable);
    return parts.join(QLatin1Char(' '));
}

// What the window holds: the header's fields and every line's, as typed.
QString windowContents(TfrmOrdMulite *window)
{
    QStringList parts;
    for (const db::Field *field : window->MastData->fields())
        parts << field->name() + QLatin1Char('=') + field->asString();
    const int current = window->Detaildata->currentRow();
    for (int row = 0; row < window->Detaildata->recordCount(); ++row) {
        window->Detaildata->setCurrentRow(row);
        QStringList line;
        for (const db::Field *field : window->Detaildata->fields())
            line << field->asString();
        parts << line.join(QLatin1Char(','));
    }
    window->Detaildata->setCurrentRow(current);
    return parts.join(QLatin1Char('|'));
}

enum class Failure {
    ServerStopped,
    SessionEndedMidSave,
    FileMovedAway, // SQLite: the database file moved or deleted while the program has it open
};

} // namespace

class TestLostServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void documentSaves_data();
    void documentSaves();

private:
    std::unique_ptr<test::ThrowawayServer> m_server;
};

void TestLostServer::initTestCase()
{
    m_server = std::make_unique<test::ThrowawayServer>();
    // The fixture's databases go to the private server, which this test stops.
    if (m_server->isReady())
        m_server->serveFixtures();
}

void TestLostServer::cleanupTestCase()
{
    m_server.reset();
}

void TestLostServer::documentSaves_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QString>("headerTable");
    QTest::addColumn<QString>("lineTable");
    // A document saved before the one that fails, changed to the typed line.
    QTest::addColumn<bool>("modifies");
    QTest::addColumn<int>("failure");
    // The stock once the document is stored.
    QTest::addColumn<QString>("stockAfter");

    struct Kind {
        const char *name, *form;
        QStringList header;
        const char *headerTable, *lineTable;
        bool modifies;
        const char *stockAfter;
    };
    const QList<Kind> kinds{
        {"receipt", "frmrkd", {"ckdh=01", "khcsdh=S001"}, "rkdzb", "rkdcb", false, "01/P200=8 02/P200=5"},
        {"receipt modified", "frmrkd", {"ckdh=01", "khcsdh=S001"}, "rkdzb", "rkdcb", true, "01/P200=8 02/P200=5"},
        {"sale", "frmxsd", {"ckdh=01", "khcsdh=K001", "ywy=Y01"}, "xsdzb", "xsdcb", false, "01/P200=2 02/P200=5"},
        {"sale modified", "frmxsd", {"ckdh=01", "khcsdh=K001", "ywy=Y01"}, "xsdzb", "xsdcb", true, "01/P200=2 02/P200=5"},
        {"transfer", "frmdbd", {"ckdh1=01", "ckdh2=02"}, "dbdzb", "dbdcb", false, "01/P200=2 02/P200=8"},
        {"stocktaking", "frmKCPDZBD", {"ckdh=01"}, "pdzbzb", "pdzbcb", false, "01/P200=5 02/P200=5"},
        {"adjustment", "frmKCTZD", {"ckdh=01"}, "pdtzzb", "pdtzcb", false, "01/P200=5 02/P200=5"},
    };
    for (const Kind &kind : kinds) {
        QTest::addRow("%s, server stopped", kind.name)
            << QString::fromLatin1(kind.form) << kind.header << QString::fromLatin1(kind.headerTable)
            << QString::fromLatin1(kind.lineTable) << kind.modifies << int(Failure::ServerStopped)
            << QString::fromLatin1(kind.stockAfter);
        QTest::addRow("%s, session ended mid-save", kind.name)
            << QString::fromLatin1(kind.form) << kind.header << QString::fromLatin1(kind.headerTable)
            << QString::fromLatin1(kind.lineTable) << kind.modifies << int(Failure::SessionEndedMidSave)
            << QString::fromLatin1(kind.stockAfter);
        QTest::addRow("%s, database file moved away", kind.name)
            << QString::fromLatin1(kind.form) << kind.header << QString::fromLatin1(kind.headerTable)
            << QString::fromLatin1(kind.lineTable) << kind.modifies << int(Failure::FileMovedAway)
            << QString::fromLatin1(kind.stockAfter);
    }
}

void TestLostServer::documentSaves()
{
    QFETCH(QString, form);
    QFETCH(QStringList, header);
    QFETCH(QString, headerTable);
    QFETCH(QString, lineTable);
    QFETCH(bool, modifies);
    QFETCH(int, failure);
    QFETCH(QString, stockAfter);

    const bool sqlite = failure == int(Failure::FileMovedAway);
    if (!sqlite)
        VESTRA_REQUIRE_THROWAWAY_SERVER(*m_server);
    AppFixture app(sqlite ? QStringLiteral("sqlite") : QStringLiteral("postgresql"));
    addShop();
    auto other = app.database().openSecondConnection();
    const QString file = db::ConnectionString::parse(app.database().connectionString()).value(QStringLiteral("data source"));
    auto *window = qobject_cast<TfrmOrdMulite *>(app.openForm(form));
    QVERIFY(window);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    for (const QString &pair : header)
        window->MastData->fieldByName(pair.section(u'=', 0, 0))->setAsString(pair.section(u'=', 1));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    db::DataSet *lines = window->Detaildata;
    lines->fieldByName(QStringLiteral("item"))->setAsString(QStringLiteral("P200"));
    lines->fieldByName(QStringLiteral("cmdh"))->setAsString(QStringLiteral("Z01"));
    lines->fieldByName(QStringLiteral("ysdh"))->setAsString(QStringLiteral("C01"));
    const QString quantity = form == QLatin1String("frmKCPDZBD") ? QStringLiteral("kcsl") : QStringLiteral("sl");
    lines->fieldByName(quantity)->setAsDecimal(db::Decimal(modifies ? 1 : 3));
    if (db::Field *price = lines->findField(QStringLiteral("dj")); price && price->asDecimal().isZero())
        price->setAsDecimal(db::Decimal(100));
    lines->post();
    if (modifies) {
        // Saved with one piece, then changed to three.
        QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
        QCOMPARE(app.messages().texts(), QStringList());
        QVERIFY(!window->MastData->isEditing());
        QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
        lines->edit();
        lines->fieldByName(quantity)->setAsDecimal(db::Decimal(3));
        lines->post();
    }
    const QString stored = storedState(headerTable, lineTable);
    const QString typed = windowContents(window);

    if (failure == int(Failure::ServerStopped))
        QVERIFY(m_server->stop());
    else if (failure == int(Failure::SessionEndedMidSave))
        VESTRA_TRY(test::dropSessionOnWrite(*other, lineTable)); // after the stock, before the header
    else
        QVERIFY(QFile::rename(file, file + QStringLiteral(".moved")));
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));

    // One box: what happened and what to do in Chinese, the driver's words
    // below.
    QCOMPARE(app.messages().shown().size(), 1);
    const forms::ShownMessage box = app.messages().shown().first();
    QCOMPARE(box.kind, forms::MessageKind::Error);
    const QString told = sqlite ? QStringLiteral("数据库文件“%1”已被移走或删除，本次操作没有完成，没有保存任何修改。\n"
                                                 "窗口中的内容都还保留着，请把数据库文件放回原处后再试一次。")
                                      .arg(file)
                                : db::lostConnectionMessage(QStringLiteral("保存"));
    QVERIFY2(box.text.startsWith(told + QLatin1Char('\n')), qPrintable(box.text));
    QVERIFY2(!box.text.contains(QStringLiteral("无法打开数据库")), qPrintable(box.text));
    // The window keeps the document as typed, still in editing.
    QVERIFY(window->MastData->isEditing());
    QCOMPARE(windowContents(window), typed);

    if (failure == int(Failure::ServerStopped))
        QVERIFY(m_server->start());
    else if (failure == int(Failure::SessionEndedMidSave))
        VESTRA_TRY(test::sessionsSurviveWrites(*other, lineTable));
    else
        QVERIFY(QFile::rename(file + QStringLiteral(".moved"), file));
    // Nothing of the failed save is stored.
    QCOMPARE(storedState(headerTable, lineTable), stored);

    // Once the server is back the same window saves, once.
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    QVERIFY(!window->MastData->isEditing());
    QCOMPARE(storedState(headerTable, lineTable),
             stockAfter + QStringLiteral(" headers=1 lines=1"));
    QSqlQuery sum = SharedConnection().exec(QStringLiteral("select sum(%1) from %2").arg(quantity, lineTable));
    QVERIFY(sum.next());
    QCOMPARE(db::Decimal::fromVariant(sum.value(0)).toString(), QStringLiteral("3"));
}

QTEST_MAIN(TestLostServer)
#include "tst_lostserver.moc"
