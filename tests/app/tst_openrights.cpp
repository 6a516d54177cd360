// Every way into a window asks the same open right: the menu, the toolbar,
// the desktop, a query window's or report's double-click on a document
// number, and a window opened on a record from a dialog. Without the right
// each path refuses with the dispatcher's message and opens nothing; with it
// each opens the window.
#include "app/ufrmmain.h"
#include "app/ufrmsystop.h"
#include "framework/uformregistry.h"
#include "framework/ufrmorderquery.h"
#include "platform/db/dataset.h"
#include "reports/ufrmreportxs.h"
#include "tests/support/appfixture.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>
#include <functional>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;

class TestOpenRights : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void everyPathAsksTheOpenRight_data() { test::addBackendRows(); }
    void everyPathAsksTheOpenRight();
};

void TestOpenRights::everyPathAsksTheOpenRight()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    TfrmMain &main = app.mainWindow();
    exec("insert into khcsda (khcsdh,mc,khcsflag,flag) values ('K1','老客户',1,1)");
    exec("insert into xsdzb (xsdh,ckdh,khcsdh,djrq,checkflag) values ('202401200001','01','K1','2024-01-20 10:00:00','2')");
    exec("insert into xsdcb (xsdh,xh,item,cmdh,ysdh,sl,dj,je) values ('202401200001',1,'P','999','999',1,30,30)");
    exec("insert into ygda (dh,mc,czyflag,flag,checkflag) values ('clerk','店员',1,1,'1')");

    // The windows the paths start from, opened by the administrator; the
    // clerk may open none of the sales document or the customer archive.
    auto *desktop = qobject_cast<TfrmSysTop *>(app.openForm(QStringLiteral("frmSysTop")));
    QVERIFY(desktop);
    QPointer<Tfrmorderquery> query = CreateForm<Tfrmorderquery>(QStringLiteral("frmTestQuery"));
    query->MemoMaster->setPlainText(QStringLiteral("select xsdh,djrq from xsdzb"));
    query->BtnSearchClick();
    QCOMPARE(query->MasterQuery->recordCount(), 1);
    auto *report = qobject_cast<Tfrmreportxs *>(app.openForm(QStringLiteral("frmreportxs")));
    QVERIFY(report);
    report->CBreporttype->setCurrentIndex(3); // by document: its number
    report->DateKS->setText(QStringLiteral("2024-01-01"));
    report->DateZZ->setText(QStringLiteral("2024-12-31"));
    report->BtnSearchClick();
    QCOMPARE(report->MasterQuery->recordCount(), 1);
    app.signInAs(QStringLiteral("clerk"));

    const QString sale = QStringLiteral("打开销售单权限不足！");
    const QString customers = QStringLiteral("打开客户档案权限不足！");
    const struct {
        const char *path;
        QString refusal;
        std::function<void()> open;
        // Whether the window opened: an MDI child, or a modal run.
        bool modal;
    } paths[] = {
        {"menu", sale, [&] { main.menuItem(QStringLiteral("frmxsd"))->trigger(); }, false},
        {"toolbar", sale, [&] { AppFixture::clickButton(&main, QStringLiteral("ImgBtn4")); }, false},
        {"desktop", sale, [&] { AppFixture::clickButton(desktop, QStringLiteral("ImgBtnXSD")); }, false},
        {"query double-click", sale, [&] { query->DGmasterDBTableView1DblClick(); }, true},
        {"report double-click", sale, [&] { report->DGmasterDBTableView1DblClick(); }, true},
        {"record from a dialog", customers,
         [] { ShowFormOnRecord(QStringLiteral("frmkhda"), QStringLiteral("khdh"), QStringLiteral("K1")); }, true},
    };
    for (const bool granted : {false, true}) {
        if (granted) {
            for (const char *formNo : {"frmxsd", "frmkhda"})
                exec(QStringLiteral("insert into yhqxb (groupno,formno,ponoff,flag) values ('clerk','%1',1,'2')")
                         .arg(QLatin1String(formNo)));
        }
        for (const auto &path : paths) {
            const QString context = QStringLiteral("%1, %2").arg(QLatin1String(path.path),
                                                                 granted ? QStringLiteral("granted") : QStringLiteral("refused"));
            app.messages().clear();
            const qsizetype modalRuns = app.messages().modalRuns().size();
            forms::runGuarded(path.open);
            AppFixture::processEvents();
            const bool opened = path.modal ? app.messages().modalRuns().size() > modalRuns
                                           : forms::FindMdiChild(QStringLiteral("frmxsd")) != nullptr;
            QVERIFY2(opened == granted, qPrintable(context));
            QCOMPARE(app.messages().texts(), granted ? QStringList() : QStringList{path.refusal});
            if (QWidget *open = forms::FindMdiChild(QStringLiteral("frmxsd")))
                QVERIFY(qobject_cast<TfrmBase *>(open)->closeWindow());
            AppFixture::processEvents();
        }
    }
    delete query;
}

QTEST_MAIN(TestOpenRights)
#include "tst_openrights.moc"
