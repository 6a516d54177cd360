// Not a test: saves pictures of master-data windows opened in the main
// window at 1366 × 768, logged in as admin on a fresh local database, for a
// look at the layout: the colour window, the product window with its size and
// colour groups and both its pages, the product picker, the barcode list with
// 13-digit barcodes and its stock-row entry, the category tree, the employee
// window, the size × colour matrix, the size and colour group window, and
// the product picker as one types 衬衫 (the whole screen too, as the window
// manager frames it).
//   masterdata_screens <folder>   (offscreen or under Xvfb)
#include "app/ufrmmain.h"
#include "app/vestraapplication.h"
#include "common/dbhelpers.h"
#include "framework/categorycodes.h"
#include "framework/udmlookup.h"
#include "framework/quantitygrid.h"
#include "framework/ufrmcmyssel.h"
#include "masterdata/ucptmform.h"
#include "masterdata/ufrmcmyszsz.h"
#include "masterdata/ufrmcpdasel.h"
#include "masterdata/ufrmcpdawh.h"
#include "masterdata/ufrmcplb.h"
#include "masterdata/ufrmygda.h"
#include "platform/db/password.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "tests/support/appfixture.h"
#include "tests/support/screensession.h"

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QListWidget>
#include <QPointer>
#include <QTabWidget>
#include <QTreeWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QThread>

using namespace vestra;
using vestra::test::framed;
using vestra::test::saveScreen;
using vestra::test::settle;
using vestra::test::exec;

namespace {

// Inserts the rows every later window reads: six rows into ys, four into cm, two into ck, two
// groups into cmyszzb, two top-level cplb rows, one khcsda row, and three cpda products with three
// cpkc stock rows each.
void seed()
{
    // The third column is an empty bz for most rows, so each value goes through db::QuotedStr
    // rather than a hand-written quote.
    const char *colours[][3] = {{"001", "黑色", ""}, {"002", "白色", ""}, {"003", "大红", "春季主色"},
                                {"004", "藏青", ""}, {"005", "卡其", "仅限男装"}, {"006", "浅灰", ""}};
    for (const auto &colour : colours)
        exec(QStringLiteral("insert into ys (dh, mc, bz, flag, checkflag) values (%1, %2, %3, 1, '1')")
                 .arg(db::QuotedStr(QString::fromUtf8(colour[0])), db::QuotedStr(QString::fromUtf8(colour[1])),
                      db::QuotedStr(QString::fromUtf8(colour[2]))));
    // These codes and names are plain ASCII, so QLatin1String is enough and the values are quoted
    // by hand in the SQL text.
    for (const auto &[dh, mc] : {std::pair{"001", "S"}, {"002", "M"}, {"003", "L"}, {"004", "XL"}})
        exec(QStringLiteral("insert into cm (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QLatin1String(mc)));
    for (const auto &[dh, mc] : {std::pair{"001", "总仓"}, {"002", "中山路店"}})
        exec(QStringLiteral("insert into ck (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QString::fromUtf8(mc)));
    exec(QStringLiteral("insert into cmyszzb (zdh,zmc,flag) values ('01','成人尺码','1')"));
    exec(QStringLiteral("insert into cmyszzb (zdh,zmc,flag) values ('02','基本色','2')"));
    exec(QStringLiteral("insert into cplb (dh,mc,cs,flag) values ('001','上装',1,1)"));
    exec(QStringLiteral("insert into cplb (dh,mc,cs,flag) values ('002','下装',1,1)"));
    // The code 'S01' is the gysdh that every cpda insert below refers to, both here and in
    // seedShirts.
    exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S01','2','华美服饰有限公司',1)"));
    const char *products[][4] = {{"T001", "男式纯棉长袖衬衫", "001", "690123456710"},
                                 {"T002", "男式修身牛仔裤", "002", "690123456720"},
                                 {"T003", "女式针织开衫", "001", "690123456730"}};
    for (const auto &product : products) {
        // Every product points at cmzdh '01' and yszdh '02', the two cmyszzb groups inserted just
        // above, and at category '001' or '002' from the cplb rows.
        exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,cmzdh,yszdh,lsj,zdsj,pfj,zk,flag,checkflag) "
                            "values ('%1','%2','001','S01','%3','01','02',199,199,120,100,1,'1')")
                 .arg(QLatin1String(product[0]), QString::fromUtf8(product[1]), QLatin1String(product[2])));
        // serial restarts at 0 for each product, so each product's three barcodes differ only in
        // the last digit.
        int serial = 0;
        for (const char *size : {"001", "002", "003"}) {
            // The 12-digit stem plus one digit gives a 13-digit barcode, e.g. "690123456710" + "0"
            // = "6901234567100" for T001 in size "001", and "6901234567102" for size "003".
            const QString barcode = QString::fromLatin1(product[3]) + QString::number(serial++);
            // Each stock row sits in ck '001' with ys '001' and a quantity of 12, one row per
            // product and size.
            exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('001','%1','%2','001',12,12,'%3')")
                     .arg(QLatin1String(product[0]), QLatin1String(size), barcode));
        }
    }
    // Closing and reopening each lookup data set makes it query again, so lists built from it
    // include the rows inserted above.
    for (db::DataSet *lookup : DMLookup->dataSets()) {
        lookup->close();
        lookup->open();
    }
}

void save(QWidget *widget, const QString &file)
{
    // grab renders the widget into a pixmap, and the ".png" ending of the name picks the file
    // format.
    widget->grab().save(file);
}

// More shirts among other products, for a picker narrowed by typing.
void seedShirts()
{
    // The third column is a cplb code at levels one to three under '001' and '002', so the typed
    // filter meets shirts spread across the category tree.
    const char *products[][3] = {{"T004", "女式雪纺衬衫", "001001"}, {"T005", "儿童格子衬衫", "001001"},
                                 {"T006", "男式短袖衬衫", "001001002"}, {"T007", "女式运动短裤", "002"},
                                 {"T008", "男式休闲西装", "001003"},   {"T009", "牛津纺商务衬衫", "001001001"},
                                 {"T010", "女式羊毛大衣", "001003"}};
    for (const auto &product : products)
        exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,lsj,zdsj,pfj,zk,flag,checkflag) "
                            "values ('%1','%2','001','S01','%3',159,159,90,100,1,'1')")
                 .arg(QLatin1String(product[0]), QString::fromUtf8(product[1]), QLatin1String(product[2])));
}

// A category tree of three levels, an employee list and filled size and
// colour groups, for the pictures after the first ones.
void seedMore()
{
    // Codes grow three characters per level, so "001001001" is a child of "001001", which is a
    // child of the "001" row from seed.
    const char *categories[][2] = {{"001001", "衬衫"}, {"001001001", "长袖衬衫"}, {"001001002", "短袖衬衫"},
                                   {"001002", "T恤"},  {"001003", "外套"},       {"002001", "牛仔裤"},
                                   {"002002", "休闲裤"}, {"003", "鞋类"},        {"003001", "运动鞋"},
                                   {"003002", "皮鞋"}};
    // cs is the code length divided by three: "003" gives 1, "001001" gives 2 and "001001001"
    // gives 3.
    for (const auto &[dh, mc] : categories)
        exec(QStringLiteral("insert into cplb (dh,mc,cs,flag) values (%1,%2,%3,1)")
                 .arg(db::QuotedStr(QLatin1String(dh)), db::QuotedStr(QString::fromUtf8(mc)))
                 .arg(int(qstrlen(dh)) / 3));
    exec(QStringLiteral("insert into bm (dh, mc, flag, checkflag) values ('01', '门店', 1, '1')"));
    // Columns are dh, mc, bmdh, groupno, czyflag and ywyflag; every person belongs to bm '01',
    // inserted on the line above.
    const char *people[][6] = {{"001", "张伟", "01", "0001", "1", "1"}, {"002", "李娜", "01", "0001", "1", "0"},
                               {"003", "王芳", "01", "", "0", "1"},     {"004", "刘洋", "01", "", "0", "1"}};
    // Each employee's password is stored as db::encodePassword of "1234", while the flag columns
    // are inserted unquoted.
    for (const auto &person : people)
        exec(QStringLiteral("insert into ygda (dh, mc, bmdh, groupno, password, czyflag, ywyflag, flag, checkflag) "
                            "values (%1, %2, %3, %4, %5, %6, %7, 1, '1')")
                 .arg(db::QuotedStr(QLatin1String(person[0])), db::QuotedStr(QString::fromUtf8(person[1])),
                      db::QuotedStr(QLatin1String(person[2])), db::QuotedStr(QLatin1String(person[3])),
                      db::QuotedStr(db::encodePassword(QStringLiteral("1234"))), QLatin1String(person[4]),
                      QLatin1String(person[5])));
    // Group '01' gets the four cm codes and group '02' the six ys codes, so the matrix below has
    // four size columns and six colour rows.
    for (const char *size : {"001", "002", "003", "004"})
        exec(QStringLiteral("insert into cmyszcb (zdh,cmysdh,flag) values ('01','%1','1')").arg(QLatin1String(size)));
    for (const char *colour : {"001", "002", "003", "004", "005", "006"})
        exec(QStringLiteral("insert into cmyszcb (zdh,cmysdh,flag) values ('02','%1','2')").arg(QLatin1String(colour)));
    // Changes T001 after seed, since T001 is the product the product window shows later.
    exec(QStringLiteral("update cpda set zdsj=179, cbj=86.5, zk=90, bz='春季新款' where item='T001'"));
    DMLookup->RefreshForDocument();
    for (db::DataSet *lookup : DMLookup->dataSets()) {
        lookup->close();
        lookup->open();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object is built before the screen session, which reads the output folder
    // from the same arguments.
    VestraApplication app(argc, argv);
    test::ScreenSession session(argc, argv);
    test::AppFixture &fixture = session.fixture();
    const QString folder = session.folder();
    seed();

    // A maximised window on a 1366 × 768 screen.
    TfrmMain &main = session.showMain();

    // A form that does not open ends the program with exit code 1 and no further pictures.
    TfrmBase *window = fixture.openForm(QStringLiteral("frmys"));
    if (!window)
        return 1;
    settle();
    save(&main, folder + QStringLiteral("/colour.png"));
    if (QMdiSubWindow *host = forms::MdiHostOf(window))
        save(host, folder + QStringLiteral("/colour-window.png"));
    // Each group of pictures closes its MDI children first, so the next picture starts from an
    // empty desktop.
    forms::CloseAllMdiChildren();
    settle();

    // Beside the desktop, as after the login; then in a frame maximised
    // between a window manager's title bar and a panel.
    fixture.openForm(QStringLiteral("frmSysTop"));
    // frmSysTop is opened first so the product window appears beside it, as after a login.
    if (!fixture.openForm(QStringLiteral("frmcpdawh")))
        return 1;
    settle();
    save(&main, folder + QStringLiteral("/product-1366.png"));
    forms::CloseAllMdiChildren();
    // 768 - 30 - 40 leaves a height of 698 for the window under a title bar and a panel.
    main.setGeometry(0, 0, 1366, 768 - 30 - 40);
    settle();
    fixture.openForm(QStringLiteral("frmSysTop"));
    if (!fixture.openForm(QStringLiteral("frmcpdawh")))
        return 1;
    settle();
    save(&main, folder + QStringLiteral("/product-1366-panel.png"));
    // The full 1366 × 768 size is restored before the barcode pictures, so only the panel picture
    // uses the shorter height.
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
        // Rejecting the dialog ends its modal loop, so control returns from the click below.
        dialog.reject();
    });
    barcodes->findChild<QPushButton *>(QStringLiteral("BtnAddStock"))->click();
    settle();
    save(framed(barcodes), folder + QStringLiteral("/barcodes.png"));
    forms::CloseAllMdiChildren();
    settle();

    // These rows are added only after the barcode pictures, so the pictures before this point show
    // the smaller data set from seed.
    seedMore();
    // The category tree, a second-level category chosen.
    auto *categories = qobject_cast<Tfrmcplb *>(fixture.openForm(QStringLiteral("frmcplb")));
    if (!categories)
        return 1;
    // "001001" is a second-level node, six characters long.
    categories->TreeView1->setCurrentItem(FindCategoryNode(*categories->TreeView1, QStringLiteral("001001")));
    settle();
    save(framed(categories), folder + QStringLiteral("/category.png"));
    forms::CloseAllMdiChildren();

    // The employee window on its first employee.
    auto *employees = qobject_cast<Tfrmygda *>(fixture.openForm(QStringLiteral("frmygda")));
    if (!employees)
        return 1;
    // Moves the employee data set to dh "001", the first of the four seeded people.
    employees->MastData->locate(QStringLiteral("dh"), QStringLiteral("001"));
    settle();
    save(framed(employees), folder + QStringLiteral("/employee.png"));
    forms::CloseAllMdiChildren();

    // Both pages of the product window, then its product picker.
    auto *products = qobject_cast<Tfrmcpdawh *>(fixture.openForm(QStringLiteral("frmcpdawh")));
    if (!products)
        return 1;
    // T001 is the product updated in seedMore, so both pages show its changed prices and note.
    products->MastData->locate(QStringLiteral("item"), QStringLiteral("T001"));
    // Pages 0 and 1 are saved as product1.png and product2.png.
    for (int page = 0; page < 2; ++page) {
        products->PageControl1->setCurrentIndex(page);
        settle();
        save(framed(products), folder + QStringLiteral("/product%1.png").arg(page + 1));
    }
    fixture.messages().onModal([&](QDialog &dialog) {
        if (auto *picker = dialog.findChild<Tfrmcpdasel *>())
            picker->TreeView1->setCurrentItem(FindCategoryNode(*picker->TreeView1, QStringLiteral("001")));
        settle();
        save(&dialog, folder + QStringLiteral("/productpicker.png"));
        dialog.reject();
    });
    test::AppFixture::clickButton(products, QStringLiteral("BtnSearch"));
    settle();

    // The picker again, as one types 衬衫 one character after the other.
    seedShirts();
    fixture.messages().onModal([&](QDialog &dialog) {
        dialog.activateWindow();
        if (auto *picker = dialog.findChild<Tfrmcpdasel *>()) {
            // One character is inserted at a time, with settle after each, so the picker handles
            // "衬" before "衫" arrives.
            for (const QChar ch : QStringLiteral("衬衫")) {
                picker->edtSearch->insert(QString(ch));
                settle();
            }
        }
        settle();
        save(&dialog, folder + QStringLiteral("/productpicker-typing.png"));
        // Saves the whole screen as well as the dialog.
        saveScreen(folder + QStringLiteral("/productpicker-typing-screen.png"));
        dialog.reject();
    });
    test::AppFixture::clickButton(products, QStringLiteral("BtnSearch"));
    settle();
    forms::CloseAllMdiChildren();

    // The size × colour matrix, partly filled, the cursor on a cell.
    QPointer<TfrmCMYSSel> matrix = CreateForm<TfrmCMYSSel>();
    // "01" and "02" are the group codes filled in seedMore.
    matrix->Setup(QStringLiteral("01"), QStringLiteral("02"));
    // Rows are colours, columns sizes, both from 1.
    const int filled[][3] = {{1, 1, 2}, {1, 2, 5}, {2, 2, 8}, {2, 3, 6}, {3, 4, 3}, {4, 3, 4}, {6, 1, 1}};
    for (const auto &cell : filled)
        matrix->Grid->setQuantity(cell[0], cell[1], QString::number(cell[2]));
    fixture.messages().onModal([&](QDialog &dialog) {
        if (auto *shown = dialog.findChild<TfrmCMYSSel *>())
            shown->StringGrid1->setCurrentIndex(shown->Matrix->index(3, 2));
        settle();
        save(&dialog, folder + QStringLiteral("/matrix.png"));
        dialog.reject();
    });
    // The modal run calls the handler above, which saves the picture and rejects the dialog.
    forms::ShowModalForm(matrix);
    settle();

    // The size and colour group window, modifying the last group.
    auto *groups = qobject_cast<TfrmCMYSZSZ *>(fixture.openForm(QStringLiteral("frmCMYSZSZ")));
    if (!groups)
        return 1;
    // Moves to the last group so that BtnEdit then opens that group for changes.
    groups->BtnLastClick();
    test::AppFixture::clickButton(groups, QStringLiteral("BtnEdit"));
    // The first source entry is selected only if the list has any entries.
    if (groups->lbSource->count() > 0)
        groups->lbSource->item(0)->setSelected(true);
    settle();
    save(framed(groups), folder + QStringLiteral("/sizecolour.png"));
    // Returns after the last picture without closing the group window.
    return 0;
}
