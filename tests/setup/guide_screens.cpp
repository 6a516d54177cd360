// Not a test: takes the pictures of the user guide (guide/images) on a
// fresh local database with a few products: the login window, the main
// window, and one window per daily task, each opened from the menu's form
// number inside the main window at 1366 × 768. A window the program does
// not have yet is left out (the guide's page then shows no picture).
//   guide_screens <folder>   (offscreen or under Xvfb)
#include "app/ufrmlogin.h"
#include "app/ufrmmain.h"
#include "app/ufrmworkstation.h"
#include "app/vestraapplication.h"
#include "common/runtime.h"
#include "framework/udmlookup.h"
#include "framework/ufrmordmulite.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "tests/support/appfixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QMdiSubWindow>
#include <QThread>

using namespace vestra;
using vestra::test::exec;

namespace {

void settle()
{
    for (int i = 0; i < 10; ++i) {
        test::AppFixture::processEvents();
        QThread::msleep(20);
    }
}

void seed()
{
    for (const auto &[dh, mc] : {std::pair{"001", "S"}, {"002", "M"}, {"003", "L"}, {"004", "XL"}})
        exec(QStringLiteral("insert into cm (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QLatin1String(mc)));
    for (const auto &[dh, mc] : {std::pair{"001", "黑色"}, {"002", "白色"}, {"003", "大红"}})
        exec(QStringLiteral("insert into ys (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QString::fromUtf8(mc)));
    exec("insert into ck (dh,mc,flag) values ('001','总仓',1)");
    exec("insert into ck (dh,mc,flag) values ('002','中山路店',1)");
    exec("insert into cmyszzb (zdh,zmc,flag) values ('01','成人尺码','1')");
    exec("insert into cmyszzb (zdh,zmc,flag) values ('02','基本色','2')");
    for (const char *size : {"001", "002", "003", "004"})
        exec(QStringLiteral("insert into cmyszcb (zdh,cmysdh,flag) values ('01','%1','1')").arg(QLatin1String(size)));
    for (const char *colour : {"001", "002", "003"})
        exec(QStringLiteral("insert into cmyszcb (zdh,cmysdh,flag) values ('02','%1','2')").arg(QLatin1String(colour)));
    exec("insert into cplb (dh,mc,cs,flag) values ('001','上装',1,1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S01','2','华美服饰有限公司',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('C01','1','王女士',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('C02','1','李先生',1)");
    const char *names[] = {"男式纯棉长袖衬衫", "男式修身牛仔裤", "女式针织开衫", "儿童连帽卫衣"};
    for (int p = 0; p < 4; ++p)
        exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,cmzdh,yszdh,cbj,lsj,flag) "
                            "values ('T00%1','%2','001','S01','001','01','02',%3,199,1)")
                 .arg(p + 1)
                 .arg(QString::fromUtf8(names[p]))
                 .arg(58.5 + p * 10));
    for (db::DataSet *lookup : DMLookup->dataSets())
        TDMLookup::Reread(lookup);
}

// A new document with a few lines, as a user types it (not saved).
void fillDocument(TfrmBase *form, const QMap<QString, QString> &header)
{
    auto *document = qobject_cast<TfrmOrdMulite *>(form);
    if (!document)
        return;
    document->BtnAppend->click();
    for (auto it = header.cbegin(); it != header.cend(); ++it)
        if (db::Field *field = document->MastData->findField(it.key()))
            field->setAsString(it.value());
    int line = 0;
    for (int p = 1; p <= 3; ++p)
        for (const char *colour : {"001", "002"}) {
            document->Detaildata->append();
            document->Detaildata->fieldByName("item")->setAsString(QStringLiteral("T00%1").arg(p));
            document->Detaildata->fieldByName("cmdh")->setAsString(QStringLiteral("00%1").arg(line % 4 + 1));
            document->Detaildata->fieldByName("ysdh")->setAsString(QLatin1String(colour));
            if (db::Field *quantity = document->Detaildata->findField(QStringLiteral("sl")))
                quantity->setAsDecimal(db::Decimal(line % 5 + 2));
            document->Detaildata->post();
            ++line;
        }
}

} // namespace

int main(int argc, char *argv[])
{
    VestraApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);

    test::AppFixture::Options options;
    options.showMainWindow = false;
    options.openDesktop = true;
    test::AppFixture fixture(QStringLiteral("sqlite"), options);
    seed();
    TfrmMain &main = fixture.mainWindow();
    main.setGeometry(0, 0, 1366, 768);
    main.show();
    settle();
    main.grab().save(folder + QStringLiteral("/main.png"));

    {
        CurrentAccountSet = QStringLiteral("衡衣服装鞋业");
        Tfrmlogin login;
        login.show();
        login.edtuserno->setText(QStringLiteral("admin"));
        login.edtcaption->setText(QStringLiteral("超级用户"));
        settle();
        login.grab().save(folder + QStringLiteral("/login.png"));
    }

    struct Shot {
        const char *formNo;
        const char *file;
        QMap<QString, QString> header;
    };
    const QList<Shot> shots{
        {"frmcpdawh", "product.png", {}},
        {"frmkhda", "customer.png", {}},
        {"frmrkd", "receipt.png", {{"ckdh", "001"}, {"khcsdh", "S01"}, {"bz", "春季新品第一批到货"}}},
        {"frmxsd", "sale.png", {{"ckdh", "002"}, {"khcsdh", "C01"}}},
        {"frmdbd", "transfer.png", {{"ckdh1", "001"}, {"ckdh2", "002"}}},
        {"frmKCPDZBD", "stocktake-prep.png", {}},
        {"frmKCPDD", "stocktake.png", {}},
        {"frmCPYJZ", "month-close.png", {}},
        {"frmreportxs", "report-sales.png", {}},
        {"frmcpkccx", "stock-query.png", {}},
        {"frmBackForm", "backup.png", {}},
    };
    int missing = 0;
    for (const Shot &shot : shots) {
        QFile::remove(folder + QLatin1Char('/') + QLatin1String(shot.file));
        fixture.messages().clear();
        TfrmBase *form = fixture.openForm(QLatin1String(shot.formNo));
        if (!form) {
            qWarning("%s: no such window yet, no picture", shot.formNo);
            ++missing;
            continue;
        }
        if (!shot.header.isEmpty())
            fillDocument(form, shot.header);
        QMdiSubWindow *host = forms::MdiHostOf(form);
        if (host)
            host->showMaximized();
        settle();
        // A window of fixed size is shown alone.
        QWidget *picture = host && host->isMaximized() && form->width() > main.width() / 2 ? static_cast<QWidget *>(&main)
                                                                                             : static_cast<QWidget *>(form);
        picture->grab().save(folder + QLatin1Char('/') + QLatin1String(shot.file));
        // Leaves the unsaved document without keeping it.
        fixture.messages().answer(forms::Answer::Yes);
        if (host)
            host->close();
        else
            form->close();
        settle();
    }

    {
        // 增加工作站 for the shop's server profile. The picture needs no
        // server: the profile names a port nobody listens on, and the window
        // is then shown in the state of a newly installed server.
        const ConnectProfile profile = serverProfile(
            QStringLiteral("衡衣服装鞋业"),
            db::ConnectionString::postgres(QStringLiteral("localhost"), 1, QStringLiteral("mavrek"),
                                           QStringLiteral("Ab3dEf7hJk9mNp2qRs4tUv6w"), QStringLiteral("mavrek")));
        Tfrmworkstation station(profile, &main);
        station.edtaddress->setText(QStringLiteral("192.168.1.10"));
        station.edtport->setText(QStringLiteral("5432"));
        station.edtnetwork->setText(QStringLiteral("192.168.1.0/24"));
        station.showServerState(QStringLiteral("localhost"), {});
        station.edtpassphrase->setText(QStringLiteral("chuntian2026"));
        station.edtconfirm->setText(QStringLiteral("chuntian2026"));
        station.show();
        settle();
        station.grab().save(folder + QStringLiteral("/workstation.png"));
    }
    return 0;
}
