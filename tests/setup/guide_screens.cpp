// Not a test: takes the pictures of the user guide (guide/images) in a small
// shop: two warehouses, five products in four sizes and three colours with
// their barcodes and opening stock, a clerk with her own login, and the
// day's receipt, sales (at discounts) and transfer saved through their
// windows. Each window is opened from the menu's form number inside the
// main window.
//   guide_screens <folder>
// Run it under Xvfb at 1366 × 768 with a window manager (openbox): the
// pictures are then taken from the screen, with the window manager's title
// bars, as a user sees them. Offscreen the windows draw themselves instead.
// A window the program does not have is left out (its page shows no picture).
#include "admin/ufrmbackform.h"
#include "app/ufrmadminpassword.h"
#include "app/ufrmlogin.h"
#include "app/ufrmmain.h"
#include "app/ufrmselectserver.h"
#include "app/ufrmworkstation.h"
#include "app/vestraapplication.h"
#include "common/password.h"
#include "common/programfolder.h"
#include "common/runtime.h"
#include "common/shopsettings.h"
#include "documents/salecounter.h"
#include "documents/ufrmxsd.h"
#include "framework/udmlookup.h"
#include "framework/ufrmordmulite.h"
#include "framework/ufrmsingle.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "tests/support/appfixture.h"
#include "tests/support/screenshots.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <functional>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTreeWidget>
#include <QToolButton>

using namespace vestra;
using vestra::test::exec;

namespace {

bool onScreen()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A window manager takes longer than the offscreen platform.
void settle(int rounds = 10)
{
    test::settle(rounds * (onScreen() ? 3 : 1));
}

// The window as it is on the screen: a top-level window with the window
// manager's frame, a child window (an MDI window) with its own title bar.
void snap(QWidget *widget, const QString &file)
{
    settle();
    if (!onScreen()) {
        widget->grab().save(file);
        return;
    }
    if (!widget->isWindow()) {
        const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        widget->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file);
        return;
    }
    // A window alone on the empty (black) screen: a little more than its
    // frame is taken, and the black edges are cut off.
    const QRect area = widget->frameGeometry().adjusted(-8, -8, 8, 8);
    QImage image = widget->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    const auto black = [&image](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if ((image.pixel(x, y) & 0xffffff) != 0)
                    return false;
        return true;
    };
    QRect kept = image.rect();
    while (kept.width() > 1 && black(kept.left(), kept.top(), kept.left(), kept.bottom()))
        kept.setLeft(kept.left() + 1);
    while (kept.width() > 1 && black(kept.right(), kept.top(), kept.right(), kept.bottom()))
        kept.setRight(kept.right() - 1);
    while (kept.height() > 1 && black(kept.left(), kept.top(), kept.right(), kept.top()))
        kept.setTop(kept.top() + 1);
    while (kept.height() > 1 && black(kept.left(), kept.bottom(), kept.right(), kept.bottom()))
        kept.setBottom(kept.bottom() - 1);
    image.copy(kept).save(file);
}

// An EAN-13 barcode: twelve digits and their check digit.
QString ean13(const QString &twelve)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += twelve.at(i).digitValue() * (i % 2 ? 3 : 1);
    return twelve + QString::number((10 - sum % 10) % 10);
}

struct Product {
    const char *item, *name, *category;
    int cost, price;
};
const Product products[] = {
    {"T001", "男式纯棉长袖衬衫", "001", 65, 199}, {"T002", "男式修身牛仔裤", "002", 88, 259},
    {"T003", "女式针织开衫", "001", 72, 229},     {"T004", "儿童连帽卫衣", "001", 45, 139},
    {"T005", "女式羊毛大衣", "001", 320, 899},
};

QString barcodeOf(int product, int size, int colour)
{
    return ean13(QStringLiteral("69234560%1%2%3").arg(product + 1, 2, 10, QLatin1Char('0')).arg(size + 1).arg(colour + 1));
}

void seed()
{
    const QDate today = QDate::currentDate();
    const QDate start(today.addMonths(-1).year(), today.addMonths(-1).month(), 1);
    exec(QStringLiteral("insert into xtcsb (dh,csmc,csz) values ('008','系统启用日期','%1')").arg(start.toString(QStringLiteral("yyyyMMdd"))));
    SystemStartDate = start;
    for (const auto &[dh, mc] : {std::pair{"001", "S"}, {"002", "M"}, {"003", "L"}, {"004", "XL"}})
        exec(QStringLiteral("insert into cm (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QLatin1String(mc)));
    for (const auto &[dh, mc] : {std::pair{"001", "黑色"}, {"002", "白色"}, {"003", "藏青"}})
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
    exec("insert into cplb (dh,mc,cs,flag) values ('002','下装',1,1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S01','2','华美服饰有限公司',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('LS','1','门市散客',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('C01','1','王女士',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('C02','1','李先生',1)");
    SetWalkInCustomer(QStringLiteral("LS"));
    exec("insert into xsfs (dh,mc,flag) values ('01','零售',1)");
    exec("insert into xsfs (dh,mc,flag) values ('02','会员',1)");
    exec("insert into fktj (dh,mc,flag) values ('01','现金',1)");
    exec("insert into fktj (dh,mc,flag) values ('02','刷卡',1)");

    // The clerk: a salesperson who logs in, in the group 营业员, whose rights
    // (a copy of the group's when she was saved) cover selling and the stock query.
    exec("insert into groupinfo (groupno,groupname) values ('0002','营业员')");
    exec(QStringLiteral("insert into ygda (dh,mc,groupno,password,ywyflag,czyflag,flag,mrckdh) "
                        "values ('Y01','张丽','0002','%1',1,1,1,'002')")
             .arg(HashPassword(QStringLiteral("zl2026"))));
    exec("insert into ygda (dh,mc,ywyflag,czyflag,flag) values ('Y02','陈明',1,0,1)");
    for (const char *holder : {"0002", "Y01"})
        exec(QStringLiteral("insert into yhqxb (groupno,formno,ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,pcheck,"
                            "pother1,pother2,pother3,flag) select '%1',formno,ponoff,psearch,pinsert,pedit,0,pprint,0,0,0,0,0,'%2' "
                            "from yhqxb where groupno='0001' and flag='1' and formno in "
                            "('frmxsd','frmcpkccx','frmChgMM','frmSysTop','frmxsgl','frmkcgl','frmwindows','frmHelp','frmHelpZT')")
                 .arg(QLatin1String(holder), QLatin1String(holder[0] == 'Y' ? "2" : "1")));

    for (int p = 0; p < 5; ++p) {
        const Product &product = products[p];
        exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,cmzdh,yszdh,cbj,lsj,zk,zdsj,flag) "
                             "values ('%1','%2','001','S01','%3','01','02',%4,%5,100,%5,1)")
                 .arg(QLatin1String(product.item), QString::fromUtf8(product.name), QLatin1String(product.category))
                 .arg(product.cost)
                 .arg(product.price));
        // Opening stock in both warehouses; each size and colour has its barcode.
        for (int size = 0; size < 4; ++size)
            for (int colour = 0; colour < 3; ++colour)
                for (const char *warehouse : {"001", "002"}) {
                    const int quantity = warehouse[2] == '1' ? 12 + (size * 3 + colour) % 7 : 3 + (size + colour) % 4;
                    exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) "
                                        "values ('%1','%2','00%3','00%4',%5,%5,'%6')")
                             .arg(QLatin1String(warehouse), QLatin1String(product.item))
                             .arg(size + 1)
                             .arg(colour + 1)
                             .arg(quantity)
                             .arg(barcodeOf(p, size, colour)));
                }
    }
    for (db::DataSet *lookup : DMLookup->dataSets())
        TDMLookup::Reread(lookup);
}

struct Line {
    int product, size, colour, quantity, discount; // discount 100 = full price
};

// A new document typed as a user would: its header, then its lines.
void fillDocument(TfrmOrdMulite *document, const QMap<QString, QString> &header, const QList<Line> &lines)
{
    document->BtnAppend->click();
    for (auto it = header.cbegin(); it != header.cend(); ++it)
        if (db::Field *field = document->MastData->findField(it.key()))
            field->setAsString(it.value());
    db::DataSet *data = document->Detaildata;
    for (const Line &line : lines) {
        data->append();
        data->fieldByName("item")->setAsString(QLatin1String(products[line.product].item));
        data->fieldByName("cmdh")->setAsString(QStringLiteral("00%1").arg(line.size + 1));
        data->fieldByName("ysdh")->setAsString(QStringLiteral("00%1").arg(line.colour + 1));
        data->fieldByName("sl")->setAsDecimal(db::Decimal(line.quantity));
        db::Field *price = data->findField(QStringLiteral("dj"));
        if (db::Field *discount = data->findField(QStringLiteral("zk")))
            discount->setAsDecimal(db::Decimal(line.discount));
        else if (price && price->asDecimal().isZero())
            price->setAsDecimal(db::Decimal(products[line.product].cost)); // a receipt at the cost price
        data->post();
    }
}

// Selects the node of the rights tree that these captions lead to (each
// caption the start of a node's text), which shows its rights.
void selectNode(TfrmBase *form, const QStringList &path)
{
    auto *tree = form->findChild<QTreeWidget *>();
    if (!tree)
        return;
    QTreeWidgetItem *node = nullptr;
    for (const QString &caption : path) {
        const int count = node ? node->childCount() : tree->topLevelItemCount();
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem *child = node ? node->child(i) : tree->topLevelItem(i);
            if (child->text(0).startsWith(caption))
                next = child;
        }
        if (!next)
            return;
        node = next;
        node->setExpanded(true);
    }
    tree->setCurrentItem(node);
}

// A document window fills the main window's work area, with its title bar.
void fillWorkArea(QMdiSubWindow *host)
{
    QMdiArea *area = forms::MainMdiArea();
    if (!host || !area)
        return;
    host->showNormal();
    host->setGeometry(QRect(QPoint(0, 0), area->viewport()->size()));
    host->raise();
}

} // namespace

int main(int argc, char *argv[])
{
    VestraApplication app(argc, argv);
    const QString folder = QDir(test::pictureFolder(argc, argv)).absolutePath();
    const auto picture = [&folder](const char *name) -> QString { return folder + QLatin1Char('/') + QLatin1String(name); };

    test::AppFixture::Options options;
    options.showMainWindow = false;
    options.openDesktop = true;
    test::AppFixture fixture(QStringLiteral("sqlite"), options);
    CurrentAccountSet = QStringLiteral("衡衣服装鞋业");
    seed();
    // The windows shown before the main window, alone on the screen.
    {
        Tfrmlogin login;
        login.show();
        login.edtuserno->setText(QStringLiteral("Y01"));
        login.edtcaption->setText(QStringLiteral("张丽"));
        login.edtPassword->setText(QStringLiteral("123456"));
        snap(&login, picture("login.png"));
    }
    {
        // The first start: no account set yet.
        const QString dataFolder = programDataFolder();
        QTemporaryDir empty;
        overrideProgramDataFolder(empty.path());
        {
            TfrmSelectServer profiles;
            profiles.show();
            snap(&profiles, picture("profiles.png"));
        }
        overrideProgramDataFolder(dataFolder);
    }
    {
        Tfrmadminpassword password;
        password.edtpassword->setText(QStringLiteral("Mm2026shop"));
        password.edtconfirm->setText(QStringLiteral("Mm2026shop"));
        password.show();
        snap(&password, picture("admin-password.png"));
    }

    {
        // 增加工作站 for the shop's server profile. The picture needs no
        // server: the profile names a port nobody listens on, and the window
        // is then shown in the state of a newly installed server.
        const ConnectProfile profile = serverProfile(
            QStringLiteral("衡衣服装鞋业"),
            db::ConnectionString::postgres(QStringLiteral("localhost"), 1, QStringLiteral("mavrek"),
                                           QStringLiteral("Ab3dEf7hJk9mNp2qRs4tUv6w"), QStringLiteral("mavrek")));
        Tfrmworkstation station(profile);
        station.edtaddress->setText(QStringLiteral("192.168.1.10"));
        station.edtport->setText(QStringLiteral("5432"));
        station.edtnetwork->setText(QStringLiteral("192.168.1.0/24"));
        station.showServerState(QStringLiteral("localhost"), {});
        station.edtpassphrase->setText(QStringLiteral("chuntian2026"));
        station.edtconfirm->setText(QStringLiteral("chuntian2026"));
        station.show();
        snap(&station, picture("workstation.png"));
    }
    TfrmMain &main = fixture.mainWindow();
    main.setGeometry(QRect(QPoint(0, 0), test::ScreenSize));
    main.showMaximized();
    settle(20);
    snap(&main, picture("main.png"));
    forms::CloseAllMdiChildren();

    // The day's documents, saved through their windows.
    const auto save = [&](const char *formNo, const QMap<QString, QString> &header, const QList<Line> &lines) {
        auto *document = qobject_cast<TfrmOrdMulite *>(fixture.openForm(QLatin1String(formNo)));
        if (!document)
            return;
        fillDocument(document, header, lines);
        fixture.messages().answer(forms::Answer::Yes);
        document->BtnSave->click();
        settle();
        if (QMdiSubWindow *host = forms::MdiHostOf(document))
            host->close();
        settle();
    };
    save("frmrkd", {{"ckdh", "001"}, {"khcsdh", "S01"}, {"bz", "春季新品第一批到货"}},
         {{4, 0, 0, 6, 100}, {4, 1, 0, 8, 100}, {4, 2, 2, 8, 100}, {4, 3, 2, 4, 100}, {1, 1, 2, 10, 100}, {1, 2, 2, 10, 100}});
    save("frmdbd", {{"ckdh1", "001"}, {"ckdh2", "002"}, {"dbyy", "门店补货"}},
         {{4, 1, 0, 3, 100}, {4, 2, 2, 3, 100}, {1, 1, 2, 4, 100}, {1, 2, 2, 4, 100}});
    save("frmxsd", {{"ckdh", "002"}, {"khcsdh", "LS"}, {"ywy", "Y01"}, {"xsfs", "01"}, {"fktj", "01"}},
         {{0, 1, 1, 1, 100}, {3, 0, 2, 2, 90}});
    save("frmxsd", {{"ckdh", "002"}, {"khcsdh", "C02"}, {"ywy", "Y01"}, {"xsfs", "02"}, {"fktj", "02"}},
         {{1, 2, 2, 1, 95}, {0, 2, 0, 2, 95}});

    struct Shot {
        const char *formNo;
        const char *file;
        std::function<void(TfrmBase *)> prepare;
    };
    const auto search = [](TfrmBase *form) { test::AppFixture::clickButton(form, QStringLiteral("BtnSearch")); };
    const QList<Shot> shots{
        {"frmcpdawh", "product.png", {}},
        {"frmkhda", "customer.png", {}},
        {"frmTMManager", "barcode.png",
         [](TfrmBase *form) {
             if (auto *item = form->findChild<QLineEdit *>(QStringLiteral("edtItem")))
                 item->setText(QStringLiteral("T001"));
             test::AppFixture::clickButton(form, QStringLiteral("BtnQuery"));
         }},
        {"frmygda", "employee.png",
         [](TfrmBase *form) {
             if (auto *editor = qobject_cast<TfrmSingle *>(form))
                 editor->MastData->locate(QStringLiteral("dh"), QStringLiteral("Y01"));
         }},
        {"frmgroupsec", "group-rights.png", [](TfrmBase *form) { selectNode(form, {QStringLiteral("营业员"), QStringLiteral("销售管理")}); }},
        {"frmUsersec", "user-rights.png",
         [](TfrmBase *form) {
             selectNode(form, {QStringLiteral("营业员"), QStringLiteral("张丽"), QStringLiteral("销售管理")});
         }},
        {"frmChgMM", "password.png", {}},
        {"frmrkd", "receipt.png", {}},
        {"frmxsd", "sale.png",
         [&](TfrmBase *form) {
             auto *sale = qobject_cast<Tfrmxsd *>(form);
             if (!sale)
                 return;
             // A member's sale at two discounts and full price, one item
             // scanned, paid in cash: the counter shows the change.
             fillDocument(sale, {{"ckdh", "002"}, {"khcsdh", "C01"}, {"ywy", "Y01"}, {"xsfs", "02"}, {"fktj", "01"}},
                          {{2, 1, 0, 1, 90}, {4, 1, 2, 1, 85}, {3, 1, 1, 2, 100}});
             sale->cxDBTextEdit4->setText(barcodeOf(0, 2, 1));
             sale->BarcodeBoxEnter();
             if (SaleCounter *counter = sale->counter())
                 counter->edtCash->setText(QStringLiteral("1500"));
             sale->cxDBTextEdit4->setFocus();
         }},
        {"frmdbd", "transfer.png", {}},
        {"frmKCPDZBD", "stocktake-prep.png",
         [&](TfrmBase *form) {
             auto *document = qobject_cast<TfrmOrdMulite *>(form);
             if (!document)
                 return;
             document->BtnAppend->click();
             document->MastData->fieldByName(QStringLiteral("ckdh"))->setAsString(QStringLiteral("002"));
             document->MastData->fieldByName(QStringLiteral("bz"))->setAsString(QStringLiteral("中山路店月底盘点"));
             // The product filter: every product of the warehouse.
             fixture.messages().onModal([](QDialog &filter) {
                 if (auto *ok = filter.findChild<QPushButton *>(QStringLiteral("BtnOK")))
                     ok->click();
             });
             test::AppFixture::clickButton(form, QStringLiteral("BtnIMPort"));
             settle();
             fixture.messages().answer(forms::Answer::Yes);
             document->BtnSave->click();
         }},
        {"frmKCPDD", "stocktake.png",
         [](TfrmBase *form) {
             // The counted quantities typed in; two sizes are one short.
             auto *document = qobject_cast<TfrmOrdMulite *>(form);
             if (!document || document->Detaildata->isEmpty())
                 return;
             document->BtnEdit->click();
             db::DataSet *lines = document->Detaildata;
             for (int row = 0; row < lines->recordCount(); ++row) {
                 lines->setRecNo(row + 1);
                 lines->edit();
                 const db::Decimal book = lines->fieldByName(QStringLiteral("kcsl"))->asDecimal();
                 lines->fieldByName(QStringLiteral("pdsl"))->setAsDecimal(row == 2 || row == 7 ? book - db::Decimal(1) : book);
                 lines->post();
             }
             lines->setRecNo(1);
         }},
        {"frmcpcbhs", "costing.png", {}},
        {"frmCPYJZ", "month-close.png", {}},
        {"frmreportxs", "report-sales.png",
         [&](TfrmBase *form) {
             if (auto *kind = form->findChild<QComboBox *>(QStringLiteral("CBreporttype")))
                 kind->setCurrentIndex(qMax(0, kind->findText(QStringLiteral("明细"), Qt::MatchContains)));
             search(form);
         }},
        {"frmcpkccx", "stock-query.png", search},
        {"frmBackForm", "backup.png",
         [&](TfrmBase *form) {
             auto *backup = qobject_cast<TfrmBackForm *>(form);
             const QString shopFolder = QStringLiteral("/home/dianzhang/数据备份");
             if (!backup || !QDir().mkpath(shopFolder))
                 return;
             // Only today's backup is listed.
             QDir backups(shopFolder);
             for (const QString &name : backups.entryList({QStringLiteral("系统备份数据文件*.bak")}, QDir::Files))
                 backups.remove(name);
             backup->setBackDir(shopFolder);
             test::AppFixture::clickButton(form, QStringLiteral("BtnBackup"));
         }},
    };

    // Costing and closing of last month, so the month-end windows show their history.
    {
        auto *costing = fixture.openForm(QStringLiteral("frmcpcbhs"));
        if (costing) {
            fixture.messages().answer(forms::Answer::Yes);
            test::AppFixture::clickButton(costing, QStringLiteral("BtnCBHS"));
            for (int i = 0; i < 100 && !costing->findChild<QWidget *>(QStringLiteral("BtnCBHS"))->isEnabled(); ++i)
                settle(1);
            settle();
            forms::MdiHostOf(costing)->close();
        }
        auto *closing = fixture.openForm(QStringLiteral("frmCPYJZ"));
        if (closing) {
            if (auto *note = closing->findChild<QLineEdit *>(QStringLiteral("MemoBZ")))
                note->setText(QStringLiteral("上月月结"));
            fixture.messages().answer(forms::Answer::Yes);
            test::AppFixture::clickButton(closing, QStringLiteral("BtnCBHS"));
            for (int i = 0; i < 100 && !closing->findChild<QWidget *>(QStringLiteral("BtnCBHS"))->isEnabled(); ++i)
                settle(1);
            settle();
            forms::MdiHostOf(closing)->close();
        }
        settle();
    }

    for (const Shot &shot : shots) {
        const QString file = picture(shot.file);
        QFile::remove(file);
        fixture.messages().clear();
        TfrmBase *form = fixture.openForm(QLatin1String(shot.formNo));
        if (!form) {
            qWarning("%s: no such window, no picture", shot.formNo);
            continue;
        }
        if (shot.prepare)
            shot.prepare(form);
        main.statusBar()->clearMessage();
        settle();
        QMdiSubWindow *host = forms::MdiHostOf(form);
        // A large window fills the work area and is shown in the main window;
        // a small one is shown alone, with its title bar.
        const bool large = host && form->width() > 900;
        if (large)
            fillWorkArea(host);
        snap(large ? static_cast<QWidget *>(&main) : host ? static_cast<QWidget *>(host) : static_cast<QWidget *>(form), file);
        for (const QString &text : fixture.messages().texts())
            qWarning("%s: %s", shot.file, qPrintable(text));
        // Leaves an unsaved document without keeping it.
        fixture.messages().answer(forms::Answer::Yes);
        if (host)
            host->close();
        else
            form->close();
        settle();
    }

    return 0;
}
