// Audit management through its window, opened from the menu's dispatcher on
// a fresh database: the two listing rules, auditing and un-auditing the
// current or all listed documents, documents closed meanwhile by another
// workstation, the refused adjustments, and opening a document.
#include "documents/ufrmrkd.h"
#include "documents/ufrmxtdjshgl.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;
using vestra::test::queryText;

namespace {

// Two warehouses; receipts R1 (01, 3 March, entered), R2 (01, 10 March,
// entered), R3 (02, 5 March, closed), R4 (01, 20 March, audited);
// transfers T1 01 -> 02 and T2 02 -> 01; an entered adjustment.
void addDocuments()
{
    exec("insert into ck (dh,mc,flag) values ('01','总仓',1)");
    exec("insert into ck (dh,mc,flag) values ('02','门店',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S001','2','供应商甲',1)");
    const char *receipts[][4] = {{"202403030001", "01", "2024-03-03", "1"},
                                 {"202403100001", "01", "2024-03-10", "1"},
                                 {"202403050001", "02", "2024-03-05", "3"},
                                 {"202403200001", "01", "2024-03-20", "2"}};
    for (const auto &r : receipts)
        exec(QStringLiteral("insert into rkdzb (rkdh,ckdh,khcsdh,djrq,flag,checkflag) values ('%1','%2','S001','%3',1,'%4')")
                 .arg(QLatin1String(r[0]), QLatin1String(r[1]), QLatin1String(r[2]), QLatin1String(r[3])));
    exec("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,flag,checkflag) values ('202403020001','01','02','2024-03-02',1,'1')");
    exec("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,flag,checkflag) values ('202403040001','02','01','2024-03-04',1,'1')");
    exec("insert into pdtzzb (tzdh,ckdh,djrq,checkflag) values ('202403060001','01','2024-03-06','1')");
}

TfrmXTDJSHGL *openWindow(AppFixture &app)
{
    return qobject_cast<TfrmXTDJSHGL *>(app.openForm(QStringLiteral("frmXTDJSHGL")));
}

// The listed document numbers (the first column), in order.
QStringList listed(TfrmXTDJSHGL *window)
{
    QStringList numbers;
    db::DataSet *data = window->ListData;
    if (!data->isActive())
        return numbers;
    const int column = data->fieldByName(window->DBGridEh1->column(0)->fieldName())->index();
    for (int row = 0; row < data->recordCount(); ++row)
        numbers << data->value(row, column).toString();
    return numbers;
}

QString stateOf(const QString &number)
{
    return queryText(QStringLiteral("select checkflag from rkdzb where rkdh='%1'").arg(number));
}

// Makes every update of one receipt fail, as a statement the server refuses.
void refuseUpdatesOf(db::Connection &c, const QString &number)
{
    if (c.backend() == db::Backend::PostgreSQL) {
        c.execNative(QStringLiteral("create function refuse_update() returns trigger language plpgsql as "
                                    "$$ begin raise exception 'refused'; end $$"));
        c.execNative(QStringLiteral("create trigger refuse before update on rkdzb for each row when (old.rkdh = '%1') "
                                    "execute function refuse_update()").arg(number));
    } else {
        c.execNative(QStringLiteral("create trigger refuse before update on rkdzb when old.rkdh = '%1' "
                                    "begin select raise(abort, 'refused'); end").arg(number));
    }
}

void select(TfrmXTDJSHGL *window, TfrmXTDJSHGL::Kind kind, const QString &state = {})
{
    window->Tree1->setCurrentItem(window->nodeOf(kind, state));
}

// Picks the warehouse through the search dialog, as the user does.
void pickWarehouse(AppFixture &app, TfrmXTDJSHGL *window, const QString &code)
{
    app.messages().onModal([code](QDialog &dialog) {
        auto *search = dialog.findChild<TfrmPublicSearch *>();
        QVERIFY(search);
        QVERIFY(search->ResultData()->locate(search->ResultData()->field(0)->name(), code));
        search->findChild<QPushButton *>(QStringLiteral("BtnOK"))->click();
    });
    window->BtnPickCK->click();
}

} // namespace

class TestAudit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listingRules_data() { test::addBackendRows(); }
    // Selecting a node leaves the end date out and finds a transfer by
    // either warehouse; the search button takes the end date in and finds a
    // transfer by its issuing warehouse. A state node keeps its state.
    void listingRules()
    {
        QFETCH(QString, backend);
        AppFixture app(backend);
        addDocuments();
        TfrmXTDJSHGL *window = openWindow(app);
        QVERIFY(window);
        QVERIFY(window->DateKS->text().isEmpty() && window->DateZZ->text().isEmpty());

        select(window, TfrmXTDJSHGL::Receipt);
        QCOMPARE(listed(window).size(), 4); // no condition: every receipt
        QStringList captions;
        for (widgets::DBGridColumn *column : window->DBGridEh1->columns())
            captions << column->caption();
        QCOMPARE(captions, QStringList({"入库单号", "单据日期", "仓库名称", "厂商名称", "付款条件名称", "备注"}));
        QCOMPARE(window->ListData->fieldByName("ckmc")->asString(), QStringLiteral("总仓"));
        QCOMPARE(window->ListData->fieldByName("csmc")->asString(), QStringLiteral("供应商甲"));

        window->DateKS->setText("2024/3/1"); // typed as the clerk likes
        window->DateZZ->setText("20240310");
        select(window, TfrmXTDJSHGL::Receipt, "1");
        select(window, TfrmXTDJSHGL::Receipt);
        QCOMPARE(listed(window), QStringList({"202403030001", "202403050001"}));
        window->BtnSearch->click();
        QCOMPARE(listed(window), QStringList({"202403030001", "202403050001", "202403100001"}));
        select(window, TfrmXTDJSHGL::Receipt, "3");
        QCOMPARE(listed(window), QStringList({"202403050001"}));

        pickWarehouse(app, window, "01");
        QCOMPARE(window->BtnEdtCK->text(), QStringLiteral("总仓"));
        QCOMPARE(window->WarehouseCode, QStringLiteral("01"));
        select(window, TfrmXTDJSHGL::Transfer);
        QCOMPARE(listed(window), QStringList({"202403020001", "202403040001"}));
        window->BtnSearch->click();
        QCOMPARE(listed(window), QStringList({"202403020001"}));
        select(window, TfrmXTDJSHGL::Receipt, "1");
        QCOMPARE(listed(window), QStringList({"202403030001"}));
        window->BtnSearch->click(); // the warehouse also holds under a state node
        QCOMPARE(listed(window), QStringList({"202403030001", "202403100001"}));

        // Dates that are no dates stop the listing.
        for (const auto &[box, message] : {std::pair{window->DateKS, "开始日期输入错误！"},
                                           std::pair{window->DateZZ, "终止日期输入错误！"}}) {
            const QString kept = box->text();
            box->setText("2024-13-01");
            app.messages().clear();
            window->BtnSearch->click();
            QCOMPARE(app.messages().texts(), QStringList({QString::fromUtf8(message)}));
            box->setText(kept);
        }
        QVERIFY(window->closeWindow());
    }

    void auditActions_data() { test::addBackendRows(); }
    // Audit all under 未审核, un-audit all under the kind (closed ones stay
    // closed), the current row, the refused adjustments, an empty listing,
    // and the menu enabled from the row's state.
    void auditActions()
    {
        QFETCH(QString, backend);
        AppFixture app(backend);
        addDocuments();
        TfrmXTDJSHGL *window = openWindow(app);
        QVERIFY(window);
        window->DateKS->setText("2024-03-01");
        window->DateZZ->setText("2024-03-15");

        select(window, TfrmXTDJSHGL::Receipt, "1");
        QCOMPARE(listed(window), QStringList({"202403030001", "202403100001"}));
        window->UpdateMenu();
        QVERIFY(window->ActAudit->isEnabled() && !window->ActUnaudit->isEnabled());
        window->ActAuditAll->trigger();
        QVERIFY(app.messages().texts().value(0).startsWith(QStringLiteral("审核成功")));
        QCOMPARE(stateOf("202403030001"), QStringLiteral("2"));
        QCOMPARE(stateOf("202403100001"), QStringLiteral("2"));
        QCOMPARE(stateOf("202403200001"), QStringLiteral("2")); // outside the dates: as it was
        QCOMPARE(listed(window), QStringList()); // listed again: none left entered

        app.messages().clear();
        select(window, TfrmXTDJSHGL::Receipt);
        window->ListData->first(); // 202403030001, audited
        window->UpdateMenu();
        QVERIFY(!window->ActAudit->isEnabled() && window->ActUnaudit->isEnabled());
        window->ActUnaudit->trigger();
        QVERIFY(app.messages().texts().value(0).startsWith(QStringLiteral("取消审核成功")));
        QCOMPARE(stateOf("202403030001"), QStringLiteral("1"));
        QCOMPARE(stateOf("202403100001"), QStringLiteral("2"));

        // The current row closed: nothing at all.
        app.messages().clear();
        QVERIFY(window->ListData->locate("rkdh", "202403050001"));
        window->AuditDocuments(false, false);
        QVERIFY(app.messages().texts().isEmpty());
        QCOMPARE(stateOf("202403050001"), QStringLiteral("3"));

        window->AuditDocuments(false, true);
        QCOMPARE(stateOf("202403100001"), QStringLiteral("1"));
        QCOMPARE(stateOf("202403050001"), QStringLiteral("3"));

        // Adjustments are refused whatever the action.
        select(window, TfrmXTDJSHGL::Adjustment, "1");
        QCOMPARE(listed(window).size(), 1);
        for (const auto &[audit, all] : {std::pair{true, false}, {true, true}, {false, false}, {false, true}}) {
            app.messages().clear();
            window->AuditDocuments(audit, all);
            QCOMPARE(app.messages().texts(), QStringList({"调整单不能在此处做审核与反审核!"}));
        }
        QCOMPARE(queryText("select checkflag from pdtzzb"), QStringLiteral("1"));

        // An empty listing: the message, no change.
        window->DateKS->setText("2030-01-01");
        window->DateZZ->setText("2030-01-31");
        select(window, TfrmXTDJSHGL::Sale, "1");
        QCOMPARE(listed(window), QStringList());
        app.messages().clear();
        window->AuditDocuments(true, true);
        QCOMPARE(app.messages().texts(), QStringList({"审核成功\n共 0 张单据审核。"}));
        QVERIFY(window->closeWindow());
    }

    void closedElsewhereStaysClosed_data() { test::addBackendRows(); }
    // Another workstation closes documents after the list was read: neither
    // an audit nor an un-audit of all rows may reopen them, and the message
    // says how many documents changed.
    void closedElsewhereStaysClosed()
    {
        QFETCH(QString, backend);
        AppFixture app(backend);
        addDocuments();
        TfrmXTDJSHGL *window = openWindow(app);
        QVERIFY(window);
        select(window, TfrmXTDJSHGL::Receipt);
        const auto other = app.database().openSecondConnection();
        VESTRA_TRY(other->exec("update rkdzb set checkflag='3' where rkdh in ('202403030001','202403200001')"));

        window->AuditDocuments(true, true);
        QCOMPARE(stateOf("202403030001"), QStringLiteral("3"));
        QCOMPARE(stateOf("202403100001"), QStringLiteral("2"));
        QCOMPARE(app.messages().texts().value(0), QStringLiteral("审核成功\n共 1 张单据审核。"));

        VESTRA_TRY(other->exec("update rkdzb set checkflag='3' where rkdh='202403100001'"));
        app.messages().clear();
        window->AuditDocuments(false, true); // the list shows it audited
        QCOMPARE(stateOf("202403100001"), QStringLiteral("3"));
        QCOMPARE(stateOf("202403200001"), QStringLiteral("3"));
        QCOMPARE(app.messages().texts().value(0), QStringLiteral("取消审核成功\n共 0 张单据取消审核。"));
        QVERIFY(window->closeWindow());
    }

    void failedAuditChangesNothing_data() { test::addBackendRows(); }
    // The update of one listed document fails: the audit fails as a whole,
    // says so instead of "审核成功", and leaves every document as it was.
    void failedAuditChangesNothing()
    {
        QFETCH(QString, backend);
        AppFixture app(backend);
        addDocuments();
        refuseUpdatesOf(app.connection(), "202403100001");
        TfrmXTDJSHGL *window = openWindow(app);
        QVERIFY(window);
        select(window, TfrmXTDJSHGL::Receipt, "1");
        QCOMPARE(listed(window).size(), 2);

        window->AuditDocuments(true, true);
        const QStringList texts = app.messages().texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(QStringLiteral("审核失败")), qPrintable(texts[0]));
        QCOMPARE(stateOf("202403030001"), QStringLiteral("1"));
        QCOMPARE(stateOf("202403100001"), QStringLiteral("1"));
        QVERIFY(window->closeWindow());
    }

    void sharedPartnerCode_data() { test::addBackendRows(); }
    // The code P01 is a customer's and a supplier's, with different names:
    // receipts list the supplier's name, sales the customer's, and both
    // kinds are audited in bulk.
    void sharedPartnerCode()
    {
        QFETCH(QString, backend);
        AppFixture app(backend);
        exec("insert into ck (dh,mc,flag) values ('01','总仓',1)");
        exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('P01','1','客户甲',1)");
        exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('P01','2','供应商乙',1)");
        exec("insert into rkdzb (rkdh,ckdh,khcsdh,djrq,flag,checkflag) values ('202403030001','01','P01','2024-03-03',1,'1')");
        exec("insert into xsdzb (xsdh,ckdh,khcsdh,djrq,flag,checkflag) values ('202403040001','01','P01','2024-03-04',1,'1')");
        TfrmXTDJSHGL *window = openWindow(app);
        QVERIFY(window);

        const struct {
            TfrmXTDJSHGL::Kind kind;
            const char *nameField, *name, *table, *number;
        } cases[] = {{TfrmXTDJSHGL::Receipt, "csmc", "供应商乙", "rkdzb", "rkdh"},
                     {TfrmXTDJSHGL::Sale, "khmc", "客户甲", "xsdzb", "xsdh"}};
        for (const auto &c : cases) {
            app.messages().clear();
            select(window, c.kind, "1");
            QCOMPARE(app.messages().texts(), QStringList());
            QCOMPARE(listed(window).size(), 1);
            QCOMPARE(window->ListData->fieldByName(QLatin1String(c.nameField))->asString(), QString::fromUtf8(c.name));
            window->AuditDocuments(true, true);
            QCOMPARE(app.messages().texts().value(0), QStringLiteral("审核成功\n共 1 张单据审核。"));
            QCOMPARE(queryText(QStringLiteral("select checkflag from %1").arg(QLatin1String(c.table))), QStringLiteral("2"));
        }
        QVERIFY(window->closeWindow());
    }

    void doubleClickOpensTheDocument_data() { test::addBackendRows(); }
    // A double-click shows the receipt's own window modally on its number.
    void doubleClickOpensTheDocument()
    {
        QFETCH(QString, backend);
        AppFixture app(backend);
        addDocuments();
        TfrmXTDJSHGL *window = openWindow(app);
        QVERIFY(window);
        select(window, TfrmXTDJSHGL::Receipt);
        QVERIFY(window->ListData->locate("rkdh", "202403100001"));
        QString shown;
        app.messages().onModal([&shown](QDialog &dialog) {
            if (auto *receipt = dialog.findChild<Tfrmrkd *>())
                shown = receipt->MastData->fieldByName("rkdh")->asString();
            dialog.reject();
        });
        const QModelIndex cell = window->DBGridEh1->model()->index(window->ListData->recNo() - 1, 0);
        Q_EMIT window->DBGridEh1->doubleClicked(cell);
        QCOMPARE(shown, QStringLiteral("202403100001"));
        QCOMPARE(app.messages().pendingDrivers(), 0);
        QVERIFY(window->closeWindow());
    }
};

QTEST_MAIN(TestAudit)
#include "tst_audit.moc"
