// Not a test: saves pictures of master-data windows opened in the main
// window at 1366 × 768, logged in as admin on a fresh local database, for a
// look at the layout: the colour window, the product window with its size and
// colour groups, the barcode list with 13-digit barcodes and its stock-row
// entry.
//   masterdata_screens <folder>   (offscreen or under Xvfb)
#include "app/ufrmmain.h"
#include "app/vestraapplication.h"
#include "common/dbhelpers.h"
#include "framework/udmlookup.h"
#include "masterdata/ucptmform.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "tests/support/appfixture.h"

#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QThread>

using namespace vestra;

namespace {

void settle()
{
    for (int i = 0; i < 10; ++i) {
        test::AppFixture::processEvents();
        QThread::msleep(20);
    }
}

void exec(const QString &statement)
{
    SharedConnection().exec(statement);
}

void seed()
{
    const char *colours[][3] = {{"001", "黑色", ""}, {"002", "白色", ""}, {"003", "大红", "春季主色"},
                                {"004", "藏青", ""}, {"005", "卡其", "仅限男装"}, {"006", "浅灰", ""}};
    for (const auto &colour : colours)
        exec(QStringLiteral("insert into ys (dh, mc, bz, flag, checkflag) values (%1, %2, %3, 1, '1')")
                 .arg(db::QuotedStr(QString::fromUtf8(colour[0])), db::QuotedStr(QString::fromUtf8(colour[1])),
                      db::QuotedStr(QString::fromUtf8(colour[2]))));
    for (const auto &[dh, mc] : {std::pair{"001", "S"}, {"002", "M"}, {"003", "L"}, {"004", "XL"}})
        exec(QStringLiteral("insert into cm (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QLatin1String(mc)));
    for (const auto &[dh, mc] : {std::pair{"001", "总仓"}, {"002", "中山路店"}})
        exec(QStringLiteral("insert into ck (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QString::fromUtf8(mc)));
    exec(QStringLiteral("insert into cmyszzb (zdh,zmc,flag) values ('01','成人尺码','1')"));
    exec(QStringLiteral("insert into cmyszzb (zdh,zmc,flag) values ('02','基本色','2')"));
    exec(QStringLiteral("insert into cplb (dh,mc,cs,flag) values ('001','上装',1,1)"));
    exec(QStringLiteral("insert into cplb (dh,mc,cs,flag) values ('002','下装',1,1)"));
    exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S01','2','华美服饰有限公司',1)"));
    const char *products[][4] = {{"T001", "男式纯棉长袖衬衫", "001", "690123456710"},
                                 {"T002", "男式修身牛仔裤", "002", "690123456720"},
                                 {"T003", "女式针织开衫", "001", "690123456730"}};
    for (const auto &product : products) {
        exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,cmzdh,yszdh,lsj,zdsj,pfj,zk,flag,checkflag) "
                            "values ('%1','%2','001','S01','%3','01','02',199,199,120,100,1,'1')")
                 .arg(QLatin1String(product[0]), QString::fromUtf8(product[1]), QLatin1String(product[2])));
        int serial = 0;
        for (const char *size : {"001", "002", "003"}) {
            const QString barcode = QString::fromLatin1(product[3]) + QString::number(serial++);
            exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('001','%1','%2','001',12,12,'%3')")
                     .arg(QLatin1String(product[0]), QLatin1String(size), barcode));
        }
    }
    for (db::DataSet *lookup : DMLookup->dataSets()) {
        lookup->close();
        lookup->open();
    }
}

void save(QWidget *widget, const QString &file)
{
    widget->grab().save(file);
}

} // namespace

int main(int argc, char *argv[])
{
    VestraApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);

    test::AppFixture::Options options;
    options.showMainWindow = false;
    test::AppFixture fixture(QStringLiteral("sqlite"), options);
    seed();

    TfrmMain &main = fixture.mainWindow();
    // A maximised window on a 1366 × 768 screen.
    main.setGeometry(0, 0, 1366, 768);
    main.show();
    settle();

    TfrmBase *window = fixture.openForm(QStringLiteral("frmys"));
    if (!window)
        return 1;
    settle();
    save(&main, folder + QStringLiteral("/colour.png"));
    if (QMdiSubWindow *host = forms::MdiHostOf(window))
        save(host, folder + QStringLiteral("/colour-window.png"));
    forms::CloseAllMdiChildren();
    settle();

    // Beside the desktop, as after the login; then in a frame maximised
    // between a window manager's title bar and a panel.
    fixture.openForm(QStringLiteral("frmSysTop"));
    if (!fixture.openForm(QStringLiteral("frmcpdawh")))
        return 1;
    settle();
    save(&main, folder + QStringLiteral("/product-1366.png"));
    forms::CloseAllMdiChildren();
    main.setGeometry(0, 0, 1366, 768 - 30 - 40);
    settle();
    fixture.openForm(QStringLiteral("frmSysTop"));
    if (!fixture.openForm(QStringLiteral("frmcpdawh")))
        return 1;
    settle();
    save(&main, folder + QStringLiteral("/product-1366-panel.png"));
    main.setGeometry(0, 0, 1366, 768);
    forms::CloseAllMdiChildren();
    settle();

    auto *barcodes = fixture.openForm(QStringLiteral("frmTMManager"));
    if (!barcodes)
        return 1;
    settle();
    save(&main, folder + QStringLiteral("/barcodes-1366.png"));

    // The stock-row entry, opened from the list, with one row being added.
    fixture.messages().onModal([&](QDialog &dialog) {
        auto *entry = dialog.findChild<TCPTMForm *>();
        if (entry)
            entry->findChild<QPushButton *>(QStringLiteral("BtnEdit"))->click();
        settle();
        save(&dialog, folder + QStringLiteral("/barcode-entry.png"));
        dialog.reject();
    });
    barcodes->findChild<QPushButton *>(QStringLiteral("BtnAddStock"))->click();
    settle();
    return 0;
}
