// The windows that change costs or cost history, worked by a clerk: each
// action is refused without the rights it needs (its button held back with a
// tooltip naming the missing right, and the action itself when it is started
// another way), and works with exactly those rights.
#include "closing/monthend.h"
#include "closing/monthendform.h"
#include "closing/ufrmcpcbhs.h"
#include "closing/ufrmcpcbjs.h"
#include "closing/ufrmcprkcbjwh.h"
#include "closing/ufrmcpyjz.h"
#include "closing/ufrmkcyj.h"
#include "common/userright.h"
#include "framework/udmlookup.h"
#include "framework/windowrights.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/schemaversion.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"
#include "tests/support/testdb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <functional>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;
using vestra::test::queryText;

namespace {

// One warehouse and product; January 2024 with an audited receipt and sale;
// an unaudited receipt in February for the cost price maintenance. The
// windows without a shipped menu row get theirs.
void addShop(db::Connection &c)
{
    exec("insert into ck (dh,mc,flag) values ('A','总仓',1)");
    exec("insert into cpda (item,pm,cbj,flag) values ('P','衬衫',10,1)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('A','P','999','999',5,5)");
    exec("insert into rkdzb (rkdh,ckdh,djrq,checkflag) values ('R1','A','2024-01-10 10:00:00','2')");
    exec("insert into rkdcb (rkdh,xh,item,cmdh,ysdh,sl,je,dj) values ('R1',1,'P','999','999',5,100,20)");
    exec("insert into xsdzb (xsdh,ckdh,djrq,checkflag) values ('S1','A','2024-01-20 10:00:00','2')");
    exec("insert into xsdcb (xsdh,xh,item,cmdh,ysdh,sl,je,cbj) values ('S1',1,'P','999','999',2,60,0)");
    exec("insert into rkdzb (rkdh,ckdh,djrq,checkflag) values ('R9','A','2024-02-05 10:00:00','1')");
    exec("insert into rkdcb (rkdh,xh,item,cmdh,ysdh,sl,je,dj) values ('R9',1,'P','999','999',3,36,12)");
    exec("insert into forminfo (formno,name,funcno,menu_order) values ('frmkcyj','结帐作业','03','03-12')");
    exec("insert into forminfo (formno,name,funcno,menu_order) values ('frmCPCBJS','货品成本计算与分摊','03','03-13')");
    exec("insert into forminfo (formno,name,funcno,menu_order) values ('frmCPRKCBJWH','货品入库成本价维护','03','03-14')");
    exec("insert into ygda (dh,mc,czyflag,flag,checkflag) values ('clerk','店员',1,1,'1')");
    WriteSystemStartDate(c, QDate(2024, 1, 1));
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
}

// The clerk's row of the window: open, with exactly the rights given.
void grantClerk(const QString &formNo, const QList<RightBit> &granted)
{
    exec(QStringLiteral("delete from yhqxb where groupno='clerk' and formno='%1'").arg(formNo));
    QStringList columns, values;
    const QList<RightBit> all = {&TUserRight::psearch, &TUserRight::pinsert, &TUserRight::pedit, &TUserRight::pdelete,
                                 &TUserRight::pprint,  &TUserRight::papprove, &TUserRight::pcheck, &TUserRight::pother1,
                                 &TUserRight::pother2, &TUserRight::pother3};
    for (int i = 0; i < all.size(); ++i) {
        columns << RightsBits().at(i);
        values << (granted.contains(all.at(i)) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    exec(QStringLiteral("insert into yhqxb (groupno,formno,ponoff,flag,%1) values ('clerk','%2',1,'2',%3)")
             .arg(columns.join(QLatin1Char(',')), formNo, values.join(QLatin1Char(','))));
}

QList<RightBit> allRightsBut(RightBit missing)
{
    QList<RightBit> rights = {&TUserRight::psearch, &TUserRight::pinsert, &TUserRight::pedit, &TUserRight::pdelete,
                              &TUserRight::pprint,  &TUserRight::papprove, &TUserRight::pcheck, &TUserRight::pother1,
                              &TUserRight::pother2, &TUserRight::pother3};
    rights.removeAll(missing);
    return rights;
}

void waitForRun(TfrmBase *window)
{
    auto *monthEnd = qobject_cast<MonthEndForm *>(window);
    QElapsedTimer clock;
    clock.start();
    while (monthEnd && monthEnd->isRunning() && clock.elapsed() < 60000)
        QTest::qWait(20);
    AppFixture::processEvents();
}

// One action of a cost window, in the order the shop goes through them:
// each finds what the earlier ones left.
struct CostAction {
    const char *formNo;
    const char *button;
    QList<RightBit> needs;
    // What the action changes, read before and after.
    const char *changes;
    // The questions it asks on the way, answered Yes.
    int questions;
    // Fills the window's boxes before the action.
    std::function<void(TfrmBase *)> prepare;
    // The action's handler, started without its button.
    std::function<void(TfrmBase *)> handler;
};

template <typename W>
std::function<void(TfrmBase *)> call(void (W::*handler)())
{
    return [handler](TfrmBase *window) { (qobject_cast<W *>(window)->*handler)(); };
}

void closingBoxes(TfrmBase *window)
{
    auto *closing = qobject_cast<Tfrmkcyj *>(window);
    closing->CmbCK->setCurrentText(QStringLiteral("总仓"));
    closing->DateEdtJZRQ->setText(QStringLiteral("2024-02-01"));
}

const QList<CostAction> &costActions()
{
    static const QList<CostAction> actions = {
        {"frmkcyj", "BtnOutData", {&TUserRight::pedit}, "select count(*) from jzzqbzb", 0, closingBoxes,
         call(&Tfrmkcyj::BtnOutDataClick)},
        {"frmCPCBJS", "cxButton1", {&TUserRight::pedit}, "select count(*) from cpcbb", 1, {},
         call(&TfrmCPCBJS::cxButton1Click)},
        {"frmcpcbhs", "BtnCBHS", {&TUserRight::pedit}, "select count(*) from cbhsls", 0, {},
         call(&Tfrmcpcbhs::BtnCBHSClick)},
        {"frmCPYJZ", "BtnCBHS", {&TUserRight::pedit}, "select count(*) from ckyjls", 0, {},
         call(&TfrmCPYJZ::BtnCBHSClick)},
        {"frmCPRKCBJWH", "BtnChangeRKandHP", {&TUserRight::pedit, &TUserRight::pcheck},
         "select checkflag from rkdzb where rkdh='R9'", 1, call(&TfrmCPRKCBJWH::BtnSearchClick),
         call(&TfrmCPRKCBJWH::BtnChangeRKandHPClick)},
        {"frmCPYJZ", "BtnDelete", {&TUserRight::pedit}, "select count(*) from ckyjls", 1, {},
         call(&TfrmCPYJZ::BtnDeleteClick)},
        {"frmcpcbhs", "BtnDelete", {&TUserRight::pedit}, "select count(*) from cbhsls", 1, {},
         call(&Tfrmcpcbhs::BtnDeleteClick)},
        {"frmkcyj", "BtnDel", {&TUserRight::pedit}, "select count(*) from jzzqbzb", 1, closingBoxes,
         call(&Tfrmkcyj::BtnDelClick)},
    };
    return actions;
}

QString missingText(const QList<RightBit> &missing)
{
    QStringList names;
    for (RightBit right : missing)
        names << QStringLiteral("“%1”").arg(RightName(right));
    return QStringLiteral("没有%1权限，不能执行此操作！\n请由系统管理员在“用户权限管理”中授予。").arg(names.join(QStringLiteral("、")));
}

} // namespace

class TestCostRights : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void actionsNeedTheirRights_data() { test::addBackendRows(); }
    void actionsNeedTheirRights();
    void priceColumnNeedsEditRight_data() { test::addBackendRows(); }
    void priceColumnNeedsEditRight();
    void olderShopsAdministratorKeepsCostWindows_data() { test::addBackendRows(); }
    void olderShopsAdministratorKeepsCostWindows();
};

void TestCostRights::actionsNeedTheirRights()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop(app.connection());
    app.signInAs(QStringLiteral("clerk"));

    for (const CostAction &action : costActions()) {
        const QString formNo = QLatin1String(action.formNo);
        const QString changes = QLatin1String(action.changes);
        const QString before = queryText(changes).trimmed();

        // Without a needed right (nothing but the open right, or every right
        // but one): the button is held back and says why, the action refuses.
        QList<QList<RightBit>> lacking = {{}};
        for (RightBit needed : action.needs)
            lacking << allRightsBut(needed);
        for (const QList<RightBit> &granted : lacking) {
            QList<RightBit> missing;
            for (RightBit needed : action.needs) {
                if (!granted.contains(needed))
                    missing << needed;
            }
            const QString context = QStringLiteral("%1 %2 without %3")
                                        .arg(formNo, QLatin1String(action.button), missingText(missing).section(QLatin1Char('\n'), 0, 0));
            grantClerk(formNo, granted);
            TfrmBase *window = app.openForm(formNo);
            QVERIFY2(window, qPrintable(context));
            if (action.prepare)
                action.prepare(window);
            auto *button = window->findChild<QPushButton *>(QLatin1String(action.button));
            QVERIFY2(button, qPrintable(context));
            QVERIFY2(!button->isEnabled(), qPrintable(context));
            QCOMPARE(button->toolTip(), missingText(missing));
            app.messages().clear();
            forms::runGuarded([&] { action.handler(window); });
            waitForRun(window);
            QCOMPARE(app.messages().texts(), QStringList{missingText(missing)});
            QCOMPARE(queryText(changes).trimmed(), before);
            app.messages().clear();
            QVERIFY(window->closeWindow());
            AppFixture::processEvents();
        }

        // With exactly the rights it needs the button does its work.
        const QString context = formNo + QLatin1Char(' ') + QLatin1String(action.button);
        grantClerk(formNo, action.needs);
        TfrmBase *window = app.openForm(formNo);
        QVERIFY2(window, qPrintable(context));
        if (action.prepare)
            action.prepare(window);
        for (int i = 0; i < action.questions; ++i)
            app.messages().answer(forms::Answer::Yes);
        QVERIFY2(AppFixture::clickButton(window, QLatin1String(action.button)), qPrintable(context));
        waitForRun(window);
        QVERIFY2(queryText(changes).trimmed() != before,
                 qPrintable(context + QLatin1Char('\n') + app.messages().texts().join(QLatin1Char('\n'))));
        QCOMPARE(app.messages().pendingAnswers(), 0);
        QCOMPARE(app.messages().unansweredQuestions(), 0);
        app.messages().clear();
        QVERIFY(window->closeWindow());
        AppFixture::processEvents();
    }
}

// The purchase price of the cost price maintenance list is typed into only
// with the edit right.
void TestCostRights::priceColumnNeedsEditRight()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop(app.connection());
    app.signInAs(QStringLiteral("clerk"));
    for (const bool edit : {false, true}) {
        grantClerk(QStringLiteral("frmCPRKCBJWH"),
                   edit ? QList<RightBit>{&TUserRight::pedit} : QList<RightBit>{&TUserRight::pcheck});
        auto *window = qobject_cast<TfrmCPRKCBJWH *>(app.openForm(QStringLiteral("frmCPRKCBJWH")));
        QVERIFY(window);
        window->BtnSearchClick();
        QCOMPARE(window->ADOCPRKCBJ->recordCount(), 1);
        QCOMPARE(window->DBGridEh1->columnByField(QStringLiteral("dj"))->isReadOnly(), !edit);
        QVERIFY(window->closeWindow());
        AppFixture::processEvents();
    }
}

// A shop made before month-end closing needed the edit right shipped the
// administrator's row with the open right only: its upgrade gives him every
// right there, but leaves a row someone has already set as it is.
void TestCostRights::olderShopsAdministratorKeepsCostWindows()
{
    QFETCH(QString, backend);
    test::TestDatabase db(backend);
    db::Connection &c = db.connection();
    const QString bits = QStringLiteral("psearch = null, pinsert = null, pedit = null, pdelete = null, pprint = null, "
                                        "papprove = null, pcheck = null, pother1 = null, pother2 = null, pother3 = null");
    VESTRA_TRY(c.exec("update yhqxb set " + bits + " where groupno = 'admin' and formno = 'frmCPYJZ'"));
    VESTRA_TRY(c.exec("update yhqxb set " + bits + " where groupno = 'admin' and formno = 'frmRptCPCBJLSCX'"));
    VESTRA_TRY(c.exec("update yhqxb set pother1 = 0 where groupno = 'admin' and formno = 'frmRptCPCBJLSCX'"));
    db::setSchemaVersion(c, 11);
    c.close();

    db::Connection reopened(db.connectionString());
    VESTRA_TRY(reopened.open());
    const auto right = [&](const char *formNo, const char *bit) {
        QSqlQuery q = reopened.exec(QStringLiteral("select %1 from yhqxb where groupno = 'admin' and formno = :f").arg(QLatin1String(bit)),
                                    {{QStringLiteral("f"), QString::fromLatin1(formNo)}});
        return q.next() ? q.value(0) : QVariant();
    };
    QCOMPARE(right("frmCPYJZ", "pedit").toInt(), 1);
    QCOMPARE(right("frmCPYJZ", "pother1").toInt(), 1);
    QCOMPARE(right("frmRptCPCBJLSCX", "pother1").toInt(), 0);
    QVERIFY(right("frmRptCPCBJLSCX", "psearch").isNull());
}

QTEST_MAIN(TestCostRights)
#include "tst_costrights.moc"
