// Not a test: saves pictures of the stocktaking windows, the adjustment and
// the direct stock-row editor at 1366 × 768 on a fresh local database.
//   counting_screens <folder>   (offscreen or under Xvfb)
#include "app/ufrmmain.h"
#include "app/vestraapplication.h"
#include "common/dbhelpers.h"
#include "documents/stocktaking.h"
#include "documents/ufrmcpkctz.h"
#include "documents/ufrmkcpdd.h"
#include "documents/ufrmkcpdzbd.h"
#include "documents/ufrmkctzadd.h"
#include "documents/ufrmkctzd.h"
#include "framework/udmlookup.h"
#include "masterdata/ufrmcpgl.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "tests/support/appfixture.h"
#include "tests/support/screensession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace vestra;
using vestra::test::settle;
using vestra::test::exec;

namespace {

// Seeds four sizes, three colours, two warehouses, three categories and four products whose stock
// lies only in warehouse 001. It ends by rereading the lookups.
void seed()
{
    for (const auto &[dh, mc] : {std::pair{"001", "S"}, {"002", "M"}, {"003", "L"}, {"004", "XL"}})
        exec(QStringLiteral("insert into cm (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QLatin1String(mc)));
    for (const auto &[dh, mc] : {std::pair{"001", "黑色"}, {"002", "白色"}, {"003", "大红"}})
        exec(QStringLiteral("insert into ys (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QString::fromUtf8(mc)));
    exec("insert into ck (dh,mc,flag) values ('001','总仓',1)");
    exec("insert into ck (dh,mc,flag) values ('002','东门店',1)");
    exec("insert into cplb (dh,mc,cs,flag) values ('001','上装',1,1)");
    exec("insert into cplb (dh,mc,cs,flag) values ('001001','衬衫',2,1)");
    exec("insert into cplb (dh,mc,cs,flag) values ('002','下装',1,1)");
    const char *names[] = {"男式纯棉长袖衬衫", "男式修身牛仔裤", "女式针织开衫", "儿童连帽卫衣"};
    // Category of each product by index: T001 in 001001, T002 in 002, and T003 and T004 in 001.
    const char *categories[] = {"001001", "002", "001", "001"};
    for (int p = 0; p < 4; ++p) {
        exec(QStringLiteral("insert into cpda (item,pm,dwdh,cplb,cbj,lsj,flag) values ('T00%1','%2','001','%3',%4,199,1)")
                 .arg(p + 1)
                 .arg(QString::fromUtf8(names[p]), QLatin1String(categories[p]))
                 .arg(58.5 + p * 10));
        // n counts the 12 size × colour cells in order. A cell is skipped when (n + p) % 3 == 0
        // before the increment, so each product keeps 8 cells, in a pattern shifted by product.
        int n = 0;
        for (const char *size : {"001", "002", "003", "004"})
            for (const char *colour : {"001", "002", "003"}) {
                if ((n++ + p) % 3 == 0)
                    continue;
                // n has already been incremented here. For p=0 the first kept cell is size 001
                // with colour 002: n becomes 2, and (14 + 0) % 13 gives a quantity of 1.
                // Quantities range from 0 to 12.
                const int quantity = (n * 7 + p) % 13;
                // The barcode is '69', then the product digit, then size and colour; T001 size 001
                // colour 002 gives 691001002, the code the machine file below uses. Book and
                // opening quantities are equal.
                exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('001','T00%1','%2','%3',%4,%4,'69%1%2%3')")
                         .arg(p + 1)
                         .arg(QLatin1String(size), QLatin1String(colour))
                         .arg(quantity));
            }
    }
    // Rereads every lookup data set so forms opened afterwards know the codes just inserted.
    for (db::DataSet *lookup : DMLookup->dataSets())
        TDMLookup::Reread(lookup);
}

// Grabs only the form: its MDI subwindow when it has one, otherwise the widget itself, unlike
// main.grab(), which takes the whole main window.
void save(QWidget *window, const QString &path)
{
    settle();
    if (QMdiSubWindow *host = forms::MdiHostOf(window))
        host->grab().save(path);
    else
        window->grab().save(path);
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

    // The preparation, its book stock imported.
    auto *prepare = qobject_cast<TfrmKCPDZBD *>(fixture.openForm(QStringLiteral("frmKCPDZBD")));
    // Each later step needs this window's document, so the program stops with 1 if it cannot open.
    if (!prepare)
        return 1;
    prepare->BtnAppend->click();
    // Warehouse 001 is the only one seeded with stock.
    prepare->MastData->fieldByName("ckdh")->setAsString("001");
    prepare->MastData->fieldByName("bz")->setAsString("2026年夏季盘点");
    // The handler is registered before the import is clicked, because the import shows a modal
    // dialog holding a TfrmCPGL. The handler saves that dialog's picture and then presses its OK
    // to go on.
    fixture.messages().onModal([&](QDialog &dialog) {
        settle();
        dialog.grab().save(folder + QStringLiteral("/filter.png"));
        QMetaObject::invokeMethod(dialog.findChild<TfrmCPGL *>()->BtnOK, "click");
    });
    prepare->BtnIMPort->click();
    settle();
    main.grab().save(folder + QStringLiteral("/prepare-1366.png"));
    save(prepare, folder + QStringLiteral("/prepare-window.png"));
    // The preparation is saved and closed before the count window opens.
    prepare->BtnSave->click();
    prepare->closeWindow();

    // The count, some lines counted, a spreadsheet with problems imported.
    auto *counting = qobject_cast<TfrmKCPDD *>(fixture.openForm(QStringLiteral("frmKCPDD")));
    if (!counting)
        return 1;
    counting->BtnEdit->click();
    // Rows 0, 4, 8 and so on are counted one below book, and the rest equal book, so the count has
    // differences. A book of 1 on row 0 becomes a count of 0.
    for (int row = 0; row < counting->Detaildata->recordCount(); ++row) {
        counting->Detaildata->setCurrentRow(row);
        counting->Detaildata->edit();
        const db::Decimal book = counting->Detaildata->fieldByName("kcsl")->asDecimal();
        counting->Detaildata->fieldByName("pdsl")->setAsDecimal(row % 4 == 0 ? book - db::Decimal(1) : book);
        counting->Detaildata->post();
    }
    // The sheet has a header and three lines. T001 is a known product, T009 was never seeded, and
    // the T002 line has "两件" as a quantity, which is not a number.
    const QString csv = folder + QStringLiteral("/count-problems.csv");
    QFile file(csv);
    if (file.open(QIODevice::WriteOnly))
        file.write(QString("货号,品名规格,颜色,尺码,单位,盘点数量\nT001,男式,黑色,M,件,5\nT009,不存在的货品,黑色,S,件,2\nT002,男式修身,白色,L,件,两件\n").toUtf8());
    file.close();
    counting->ImportCountSheet(csv);
    // The file is removed right after it is read.
    QFile::remove(csv);
    counting->Detaildata->first();
    settle();
    main.grab().save(folder + QStringLiteral("/count-1366.png"));
    save(counting, folder + QStringLiteral("/count-window.png"));
    // A counting machine's file with faulty lines: they are listed below the
    // lines. A large file shows its progress window while it is read.
    const QString machine = folder + QStringLiteral("/count-machine.txt");
    QFile machineFile(machine);
    if (machineFile.open(QIODevice::WriteOnly)) {
        QByteArray bytes("1,691001002,3\r\n2,691001003,-5\r\n3,691001003,99999999999999\r\n4,691002002,1.234\r\n"
                         "5,691002002\r\n");
        // Padding lines are added until the file is at least twice ProgressWindowBytes, so reading
        // it lasts long enough for the progress window to appear. Each line uses 691001002 with
        // quantity i % 9.
        for (int i = 6; bytes.size() < TfrmKCPDD::ProgressWindowBytes * 2; ++i)
            bytes += QByteArray::number(i) + ",691001002," + QByteArray::number(i % 9) + "\r\n";
        machineFile.write(bytes);
    }
    machineFile.close();
    // With an interval of 0, the timer fires whenever events are processed during the import. It
    // saves the dialog named ImportProgress once its value reaches 300, then stops, so only one
    // picture is taken.
    QTimer grabProgress;
    grabProgress.setInterval(0);
    QObject::connect(&grabProgress, &QTimer::timeout, [&] {
        auto *progress = counting->findChild<QProgressDialog *>(QStringLiteral("ImportProgress"));
        if (!progress || progress->value() < 300)
            return;
        grabProgress.stop();
        progress->grab().save(folder + QStringLiteral("/count-machine-progress.png"));
    });
    grabProgress.start();
    counting->ImportCountMachineFile(machine);
    // Stopped here as well, in case the progress never reached 300.
    grabProgress.stop();
    QFile::remove(machine);
    settle();
    save(counting, folder + QStringLiteral("/count-machine-refused.png"));

    counting->BtnSave->click();
    // The number is read after the save and passed to GenerateAdjustment for the adjustment
    // window.
    const QString number = counting->MastData->fieldByName("pddh")->asString();
    counting->closeWindow();

    // The adjustment generated from it.
    GenerateAdjustment(SharedConnection(), number);
    // Opened after the adjustment has been generated from the saved count.
    auto *adjustment = qobject_cast<TfrmKCTZD *>(fixture.openForm(QStringLiteral("frmKCTZD")));
    if (!adjustment)
        return 1;
    settle();
    main.grab().save(folder + QStringLiteral("/adjustment-1366.png"));
    save(adjustment, folder + QStringLiteral("/adjustment-window.png"));
    adjustment->closeWindow();

    // The direct stock-row editor and its dialog.
    auto *editor = qobject_cast<TfrmCpkcTz *>(fixture.openForm(QStringLiteral("frmCpkcTz")));
    if (!editor)
        return 1;
    editor->Tree1->expandAll();
    // Expands the tree and selects the first top-level item, so the picture shows rows.
    editor->Tree1->setCurrentItem(editor->Tree1->topLevelItem(0));
    settle();
    save(editor, folder + QStringLiteral("/cpkctz-window.png"));
    // For the add dialog, the handler types T001, checks it, picks size entry 1, saves the picture
    // and rejects, so no row is added.
    fixture.messages().onModal([&](QDialog &dialog) {
        if (auto *add = dialog.findChild<Tfrmkctzadd *>()) {
            add->edtItem->setText("T001");
            add->CheckProductCode();
            add->cbCmdh->setCurrentIndex(1);
        }
        settle();
        dialog.grab().save(folder + QStringLiteral("/kctzadd.png"));
        dialog.reject();
    });
    editor->cxButton1->click();
    settle();
    return 0;
}
