// Not a test: saves pictures of the sales and transfer windows in the main
// window at 1366 × 768 on a fresh local database, for a look at the layout:
// a sale of 20 lines being edited, the profit dialog of a saved sale, a
// sale at the counter (defaults, scans, whole-bill discount, cash and the
// status of the sale before), and a transfer being edited.
//   sales_screens <folder>   (offscreen or under Xvfb)
#include "app/ufrmmain.h"
#include "app/vestraapplication.h"
#include "common/dbhelpers.h"
#include "common/shopsettings.h"
#include "documents/salecounter.h"
#include "documents/ufrmdbd.h"
#include "documents/ufrmxsd.h"
#include "documents/ufrmxslr.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "tests/support/appfixture.h"
#include "tests/support/screensession.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QThread>
#include <QToolButton>

using namespace vestra;
using vestra::test::settle;
using vestra::test::exec;

namespace {

// Seeds five sizes, four colours, two warehouses, supplier S01, customer K01, salesperson Y01,
// sale mode 01, payment term 01 and five products, then rereads the lookups.
void seed()
{
    for (const auto &[dh, mc] : {std::pair{"001", "S"}, {"002", "M"}, {"003", "L"}, {"004", "XL"}, {"005", "XXL"}})
        exec(QStringLiteral("insert into cm (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QLatin1String(mc)));
    for (const auto &[dh, mc] : {std::pair{"001", "黑色"}, {"002", "白色"}, {"003", "大红"}, {"004", "藏青"}})
        exec(QStringLiteral("insert into ys (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QString::fromUtf8(mc)));
    exec("insert into ck (dh,mc,flag) values ('001','总仓',1)");
    exec("insert into ck (dh,mc,flag) values ('002','南京路店',1)");
    exec("insert into cplb (dh,mc,cs,flag) values ('001','上装',1,1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S01','2','华美服饰有限公司',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('K01','1','上海恒远贸易公司',1)");
    exec("insert into ygda (dh,mc,ywyflag,flag) values ('Y01','王晓明',1,1)");
    exec("insert into xsfs (dh,mc,flag) values ('01','零售',1)");
    exec("insert into fktj (dh,mc,flag) values ('01','现金',1)");
    const char *names[] = {"男式纯棉长袖衬衫", "男式修身牛仔裤", "女式针织开衫", "儿童连帽卫衣", "女式羊毛大衣"};
    // Cost is 58.5 + 10p and retail 199 + 50p, so T001 sells at 199 and T005 at 399; every product
    // has zk 85.
    for (int p = 0; p < 5; ++p)
        exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,cbj,lsj,zk,zdsj,flag) "
                            "values ('T00%1','%2','001','S01','001',%3,%4,85,0,1)")
                 .arg(p + 1)
                 .arg(QString::fromUtf8(names[p]))
                 .arg(58.5 + p * 10)
                 .arg(199 + p * 50));
    for (db::DataSet *lookup : DMLookup->dataSets())
        TDMLookup::Reread(lookup);
}

void addLines(TfrmOrdMulite *window)
{
    int line = 0;
    for (int p = 1; p <= 5; ++p)
        for (const char *colour : {"001", "002", "003", "004"}) {
            window->Detaildata->append();
            window->Detaildata->fieldByName("item")->setAsString(QStringLiteral("T00%1").arg(p));
            window->Detaildata->fieldByName("cmdh")->setAsString(QStringLiteral("00%1").arg(line % 5 + 1));
            window->Detaildata->fieldByName("ysdh")->setAsString(QLatin1String(colour));
            window->Detaildata->fieldByName("sl")->setAsDecimal(db::Decimal(line % 3 + 1));
            window->Detaildata->post();
            ++line;
        }
}

} // namespace

int main(int argc, char *argv[])
{
    VestraApplication app(argc, argv);
    test::ScreenSession session(argc, argv);
    test::AppFixture &fixture = session.fixture();
    const QString folder = session.folder();
    seed();
    TfrmMain &main = session.showMain();

    auto *sale = qobject_cast<Tfrmxsd *>(fixture.openForm(QStringLiteral("frmxsd")));
    if (!sale)
        return 1;
    sale->BtnAppend->click();
    sale->MastData->fieldByName("ckdh")->setAsString("001");
    sale->MastData->fieldByName("khcsdh")->setAsString("K01");
    sale->MastData->fieldByName("ywy")->setAsString("Y01");
    sale->MastData->fieldByName("xsfs")->setAsString("01");
    sale->MastData->fieldByName("fktj")->setAsString("01");
    sale->MastData->fieldByName("bz")->setAsString("老客户春季订货");
    addLines(sale);
    // Sets flag on the line at RecNo 3, so the picture shows one line with it set.
    sale->Detaildata->setRecNo(3);
    sale->Detaildata->edit();
    sale->Detaildata->fieldByName("flag")->setAsBool(true);
    sale->Detaildata->post();
    settle();
    main.grab().save(folder + QStringLiteral("/sale-1366.png"));
    if (QMdiSubWindow *host = forms::MdiHostOf(sale))
        host->grab().save(folder + QStringLiteral("/sale-window.png"));

    // Queued before the save, so a question asked while saving is answered Yes.
    fixture.messages().answer(forms::Answer::Yes);
    sale->BtnSave->click();
    // Registered after the save: on the saved sale, cxButton1 shows the profit dialog, which is
    // saved as a picture and rejected.
    fixture.messages().onModal([&](QDialog &dialog) {
        settle();
        dialog.grab().save(folder + QStringLiteral("/profit.png"));
        dialog.reject();
    });
    sale->cxButton1->click();
    settle();
    sale->close();
    settle();

    // At the counter: the administrator sells from 南京路店 as salesperson,
    // to the walk-in customer, for cash.
    exec("update ygda set mrckdh='002', ywyflag=1 where dh='admin'");
    // Together with the line above, admin becomes a salesperson with default warehouse 002, and LS
    // is created to serve as the walk-in customer.
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('LS','1','门市散客',1)");
    SetWalkInCustomer(QStringLiteral("LS"));
    // Each product gets 20 pieces in warehouse 002, size 002, colour 001, with barcodes 690123401
    // to 690123405.
    for (int p = 1; p <= 5; ++p)
        exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('002','T00%1','002','001',20,20,'69012340%1')")
                 .arg(p));
    // Reread so the new stock rows and customer are known before the second sale window opens.
    for (db::DataSet *lookup : DMLookup->dataSets())
        TDMLookup::Reread(lookup);
    auto *counterSale = qobject_cast<Tfrmxsd *>(fixture.openForm(QStringLiteral("frmxsd")));
    if (!counterSale)
        return 1;
    SaleCounter *counter = counterSale->counter();
    // Puts the barcode in the box and calls BarcodeBoxEnter, as if Enter were pressed after a
    // scan.
    const auto scan = [&](const char *barcode) {
        counterSale->cxDBTextEdit4->setText(QLatin1String(barcode));
        counterSale->BarcodeBoxEnter();
    };
    counterSale->BtnAppend->click();
    // First sale: one scan of T005, 500 in cash, then checkout. This is the earlier sale whose
    // status the picture shows.
    scan("690123405");
    counter->edtCash->setText(QStringLiteral("500"));
    counter->Checkout();
    // The second sale stays open: T001 is scanned twice, then a whole-bill discount of 95 and 1000
    // in cash are entered without checkout.
    for (const char *barcode : {"690123401", "690123402", "690123401", "690123404"})
        scan(barcode);
    counter->edtDiscount->setText(QStringLiteral("95"));
    counter->ApplyDiscount();
    counter->edtCash->setText(QStringLiteral("1000"));
    counterSale->cxDBTextEdit4->setFocus();
    settle();
    main.grab().save(folder + QStringLiteral("/counter-1366.png"));
    // Queued before closing, so a question about the open sale is answered Yes.
    fixture.messages().answer(forms::Answer::Yes);
    counterSale->close();
    settle();

    // A transfer from 001 to 002 with the same 20 lines as the sale.
    auto *transfer = qobject_cast<Tfrmdbd *>(fixture.openForm(QStringLiteral("frmdbd")));
    if (!transfer)
        return 1;
    transfer->BtnAppend->click();
    transfer->MastData->fieldByName("ckdh1")->setAsString("001");
    transfer->MastData->fieldByName("ckdh2")->setAsString("002");
    transfer->MastData->fieldByName("dbyy")->setAsString("门店补货");
    addLines(transfer);
    settle();
    main.grab().save(folder + QStringLiteral("/transfer-1366.png"));
    if (QMdiSubWindow *host = forms::MdiHostOf(transfer))
        host->grab().save(folder + QStringLiteral("/transfer-window.png"));
    return 0;
}
