// Stocktaking and stock adjustment through their windows, opened from the
// dispatcher on a fresh database: book imports, counting by scanner, file
// and spreadsheet, generating the adjustment, auditing it, and the direct
// stock-row editor. Every scenario ends with the stock consistency check.
#include "common/dbhelpers.h"
#include "common/exportgrid.h"
#include "common/runtime.h"
#include "documents/stocktaking.h"
#include "documents/ufrmcpkctz.h"
#include "documents/ufrmkcpdd.h"
#include "documents/ufrmkcpdzbd.h"
#include "documents/ufrmkctzadd.h"
#include "documents/ufrmkctzd.h"
#include "framework/stockposting.h"
#include "framework/udmlookup.h"
#include "masterdata/ufrmcpgl.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/sheet/sheetreader.h"
#include "platform/sheet/sheetwriter.h"
#include "platform/widgets/datasetmodel.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::count;
using vestra::test::exec;
using vestra::test::queryText;

namespace {

// Two warehouses; A100 in sizes S/M and colours 红/蓝 (cost 12.5), B200
// without sizes or colours (cost 4). Warehouse 01 holds A100 S/红 5
// (barcode 6900001), A100 M/蓝 2 (6900002) and B200 0; A100 M/红 (6900003)
// is only in warehouse 02. Warehouse 01 was closed twice: its latest month
// 202606 has A100 S/红 6 and A100 M/蓝 0.
void addShop()
{
    // 总仓 gets code 01 and 门店 code 02. The message texts checked in the tests ("在仓库总仓中",
    // "您对仓库：总仓的盘点") and the filter's edtck show the name, while the rows and queries use the code.
    exec("insert into ck (dh,mc,flag) values ('01','总仓',1)");
    exec("insert into ck (dh,mc,flag) values ('02','门店',1)");
    exec("insert into cm (dh,mc,flag) values ('Z01','S',1)");
    exec("insert into cm (dh,mc,flag) values ('Z02','M',1)");
    exec("insert into ys (dh,mc,flag) values ('C01','红',1)");
    exec("insert into ys (dh,mc,flag) values ('C02','蓝',1)");
    exec("insert into cplb (dh,mc,cs,flag) values ('001','上装',1,1)");
    exec("insert into cplb (dh,mc,cs,flag) values ('001001','衬衫类',2,1)");
    exec("insert into cplb (dh,mc,cs,flag) values ('002','配件',1,1)");
    exec("insert into cpda (item,pm,dwdh,cbj,lsj,zk,flag,cplb) values ('A100','衬衫','001',12.5,99,100,1,'001001')");
    exec("insert into cpda (item,pm,dwdh,cbj,lsj,zk,flag,cplb) values ('B200','袜子','004',4,10,100,1,'002')");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('01','A100','Z01','C01',5,5,'6900001')");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('01','A100','Z02','C02',2,2,'6900002')");
    // B200 has no sizes or colours, so it is stored with '999' for both. C205, C300, D400 and ZZ9
    // in the later tests use the same pair.
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('01','B200','999','999',0,0,'B200TM')");
    // 6900003 exists only in warehouse 02. Scanning it or reading it from a file in warehouse 01's
    // count adds a new line with book 0 instead of being refused as unknown.
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('02','A100','Z02','C01',1,1,'6900003')");
    // The 202605 row is older than 202606, and the closing-data import must ignore it. That import
    // gives A100 S/红 6, not 4.
    exec("insert into cpykc (ny,ckdh,item,ysdh,cmdh,qmkcsl) values ('202605','01','A100','C01','Z01',4)");
    exec("insert into cpykc (ny,ckdh,item,ysdh,cmdh,qmkcsl) values ('202606','01','A100','C01','Z01',6)");
    exec("insert into cpykc (ny,ckdh,item,ysdh,cmdh,qmkcsl) values ('202606','01','A100','C02','Z02',0)");
    // Rereads each of DMLookup's datasets so they hold the rows just inserted. The windows opened
    // afterwards look warehouses, sizes, colours and categories up through them.
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
}

// Returns the text of cksl for one warehouse/item/size/colour key. The codes are pasted into the
// SQL, so callers pass only literal codes without quotes.
QString stock(const QString &warehouse, const QString &item, const QString &size, const QString &colour)
{
    return queryText(QStringLiteral("select cksl from cpkc where ckdh='%1' and item='%2' and cmdh='%3' and ysdh='%4'")
                         .arg(warehouse, item, size, colour));
}

bool noDiscrepancies()
{
    // Each discrepancy is written with qWarning before the answer. A failing
    // QVERIFY(noDiscrepancies()) then leaves the offending keys, their cksl and the expected value
    // in the log.
    const QList<StockDiscrepancy> found = StockDiscrepancies(SharedConnection());
    for (const StockDiscrepancy &d : found)
        qWarning() << d.key.ckdh << d.key.item << d.key.cmdh << d.key.ysdh << d.cksl.toString() << d.expected.toString();
    return found.isEmpty();
}

// The window's lines as "item/size/colour=book:counted", in grid order.
QStringList countLines(TfrmOrdMulite *window)
{
    QStringList result;
    db::DataSet *data = window->Detaildata;
    for (int row = 0; row < data->recordCount(); ++row) {
        // Looks a field up by name on every row. A field the dataset lacks gives an invalid
        // QVariant, and Decimal::fromVariant turns that into the book part.
        const auto value = [&](const char *name) {
            const db::Field *field = data->findField(QLatin1String(name));
            return field ? data->value(row, field->index()) : QVariant();
        };
        QString text = QStringLiteral("%1/%2/%3=%4")
                           .arg(value("item").toString(), value("cmdh").toString(), value("ysdh").toString(),
                                db::Decimal::fromVariant(value("kcsl")).toString());
        // The counted part is added only when the grid has a pdsl column. The preparation window
        // has none and gives "A100/Z01/C01=5"; the count window gives "A100/Z01/C01=5:3".
        if (window->DetailGridDBTableView1->columnByField(QStringLiteral("pdsl")))
            text += QLatin1Char(':') + db::Decimal::fromVariant(value("pdsl")).toString();
        result << text;
    }
    return result;
}

// The lines stored for a stocktaking, "xh item/size/colour=book:counted".
QStringList storedCountLines(const QString &number)
{
    // Reads the stored pdzbcb rows with pddh bound as :n, ordered by xh. The list shows the saved
    // line numbers, e.g. "3 A100/Z02/C01=0:1", whatever order the window's grid uses.
    const auto rows = OpenSql(QStringLiteral("select xh,item,cmdh,ysdh,kcsl,pdsl from pdzbcb where pddh=:n order by xh"),
                              {{QStringLiteral("n"), number}});
    QStringList result;
    for (rows->first(); !rows->eof(); rows->next())
        result << QStringLiteral("%1 %2/%3/%4=%5:%6")
                      .arg(rows->field(0)->asString(), rows->field(1)->asString(), rows->field(2)->asString(),
                           rows->field(3)->asString(), rows->field(4)->asDecimal().toString(),
                           rows->field(5)->asDecimal().toString());
    return result;
}

// An adjustment's lines, "xh item/size/colour sl=pdsl-kcsl cbj je | bz".
QStringList adjustmentLines(const QString &number)
{
    // Reads pdtzcb, the adjustment's stored lines, in xh order with tzdh bound as :n.
    const auto rows = OpenSql(QStringLiteral("select xh,item,cmdh,ysdh,sl,kcsl,pdsl,cbj,je,bz from pdtzcb where tzdh=:n order by xh"),
                              {{QStringLiteral("n"), number}});
    QStringList result;
    for (rows->first(); !rows->eof(); rows->next()) {
        const auto money = [&](int i) { return rows->field(i)->asDecimal().toString(); };
        // The columns are picked out of order: money(4) is sl, money(6) pdsl and money(5) kcsl. A
        // line reads sl=pdsl-kcsl, e.g. "1 A100/Z01/C01 -2=3-5 12.5 -25 | …" for book 5 counted 3
        // at cbj 12.5.
        result << QStringLiteral("%1 %2/%3/%4 %5=%6-%7 %8 %9 | %10")
                      .arg(rows->field(0)->asString(), rows->field(1)->asString(), rows->field(2)->asString(),
                           rows->field(3)->asString(), money(4), money(6), money(5), money(7), money(8),
                           rows->field(9)->asString());
    }
    return result;
}

// A saved stocktaking of warehouse 01 with lines (item, size, colour, book, counted).
struct Line {
    const char *item, *size, *colour;
    // Whole numbers only. They are written into kcsl and pdsl as integer literals.
    int book, counted;
};
void addStocktaking(const QString &number, const QList<Line> &lines)
{
    // The header always belongs to warehouse 01, has checkflag '1' and a fixed date. Generation in
    // these tests reads the warehouse from here.
    exec(QStringLiteral("insert into pdzbzb (pddh,ckdh,djrq,checkflag,bz) values ('%1','01','2026-07-01 00:00:00','1','')").arg(number));
    int xh = 0;
    for (const Line &line : lines)
        exec(QStringLiteral("insert into pdzbcb (pddh,xh,item,cmdh,ysdh,kcsl,pdsl) values ('%1',%2,'%3','%4','%5',%6,%7)")
                 .arg(number)
                 .arg(++xh)
                 .arg(QLatin1String(line.item), QLatin1String(line.size), QLatin1String(line.colour))
                 .arg(line.book)
                 .arg(line.counted));
}

// The product filter answered with 确定, with or without 过滤零数量.
forms::MessageScript::ModalDriver confirmFilter(bool skipZero)
{
    // The returned driver runs when the next modal dialog opens. It fails the test if that dialog
    // holds no TfrmCPGL.
    return [skipZero](QDialog &dialog) {
        auto *filter = dialog.findChild<TfrmCPGL *>();
        QVERIFY(filter);
        // The filter arrives already set to the document's warehouse, shown by its name.
        QCOMPARE(filter->edtck->text(), QStringLiteral("总仓"));
        filter->chkZero->setChecked(skipZero);
        QTest::mouseClick(filter->BtnOK, Qt::LeftButton);
    };
}

void scan(TfrmKCPDD *window, const QString &barcode)
{
    // Focus, then text, then Return: the barcode is taken on the key press, one scan per call. An
    // unknown barcode stays in the box, as prepareCountAndGenerate checks.
    window->cxDBTextEdit3->setFocus();
    window->cxDBTextEdit3->setText(barcode);
    QTest::keyClick(window->cxDBTextEdit3, Qt::Key_Return);
}

QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    // The path is returned even when the file could not be opened. The import being tested then
    // reports on a missing file.
    const QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QByteArray gbk(const QString &text)
{
    // Encodes with the GBK codec. The counting-machine files and CSV sheets built with it carry
    // Chinese text as GBK bytes, and the failures file is compared against the same encoding.
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

// Picks the file in the window's own file dialog after a click on the button.
void importThroughDialog(AppFixture &app, QWidget *window, const char *button, const QString &path)
{
    // The driver is registered before the click because the file dialog is modal. The click
    // returns only after the driver has selected the path and accepted.
    app.messages().onModal([path](QDialog &dialog) {
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        QVERIFY(files);
        files->selectFile(path);
        dialog.accept();
    });
    QVERIFY(AppFixture::clickButton(window, QLatin1String(button)));
    // No driver left over means the click really opened a dialog and the driver was used.
    QCOMPARE(app.messages().pendingDrivers(), 0);
}

// Words of a library's English in a message: runs of Latin letters other
// than the file's name and the names of file kinds.
QString englishIn(QString text, const QString &path)
{
    // Messages show the path with native separators, so that form is removed. English case names
    // such as "values beyond the column" are part of the path and would otherwise count.
    text.remove(QDir::toNativeSeparators(path));
    static const QRegularExpression kinds(QStringLiteral("Excel|xlsx|xls|csv|HTML|XML|UTF|GBK"));
    // The names of file kinds are removed before the word scan, so "Excel", ".xlsx" or "UTF"
    // inside a Chinese message do not count as English.
    text.remove(kinds);
    // Three or more Latin letters make a word. Shorter runs such as the "MB" of "超过200 MB" pass.
    static const QRegularExpression words(QStringLiteral("[A-Za-z]{3,}"));
    QStringList found;
    for (auto it = words.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found.join(QLatin1Char(' '));
}

QByteArray utf16le(const QString &text)
{
    // Starts with the bytes FF FE, the UTF-16 little-endian byte order mark.
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

} // namespace

// Every scenario has a _data slot that adds one row per backend through test::addBackendRows.
// QtTest runs each scenario once per backend, each time on a fresh AppFixture with addShop's rows.
class TestStocktaking : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void prepareCountAndGenerate_data() { test::addBackendRows(); }
    void prepareCountAndGenerate();
    void nothingDiffersNothingWritten_data() { test::addBackendRows(); }
    void nothingDiffersNothingWritten();
    void countSheetImport_data() { test::addBackendRows(); }
    void countSheetImport();
    void generatedCostIsMoney_data() { test::addBackendRows(); }
    void generatedCostIsMoney();
    void noAdjustmentIntoCostedMonth_data() { test::addBackendRows(); }
    void noAdjustmentIntoCostedMonth();
    void twoGenerationsAtOnce_data() { test::addBackendRows(); }
    void twoGenerationsAtOnce();
    void adjustmentAuditAndBack_data() { test::addBackendRows(); }
    void adjustmentAuditAndBack();
    void twoAuditsAtOnce_data() { test::addBackendRows(); }
    void twoAuditsAtOnce();
    void generatedAdjustmentModified_data() { test::addBackendRows(); }
    void generatedAdjustmentModified();
    void directStockRowEditor_data() { test::addBackendRows(); }
    void directStockRowEditor();
    void importsOrderedByProductColourSize_data() { test::addBackendRows(); }
    void importsOrderedByProductColourSize();
    void badCountMachineFiles_data() { test::addBackendRows(); }
    void badCountMachineFiles();
    void badCountSheets_data() { test::addBackendRows(); }
    void badCountSheets();
    void longCountMachineFile_data() { test::addBackendRows(); }
    void longCountMachineFile();
    void countOfManyLinesSavedAndGenerated_data() { test::addBackendRows(); }
    void countOfManyLinesSavedAndGenerated();
};

// Follows one stocktaking from preparation through counting by scanner, counting-machine file and
// count sheet to the generated adjustment. It then checks that the count and its preparation
// refuse every change once an adjustment exists.
void TestStocktaking::prepareCountAndGenerate()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    QTemporaryDir files;
    auto *prepare = qobject_cast<TfrmKCPDZBD *>(app.openForm(QStringLiteral("frmKCPDZBD")));
    QVERIFY(prepare);
    QCOMPARE(prepare->windowTitle(), QStringLiteral("盘点准备单"));
    // Import stays disabled until a document has been appended.
    QVERIFY(!prepare->BtnIMPort->isEnabled());
    QVERIFY(AppFixture::clickButton(prepare, QStringLiteral("BtnAppend")));
    // The number is read from the new header before the save. The count window and the SQL checks
    // below find the document by it.
    const QString number = prepare->MastData->fieldByName("pddh")->asString();

    // No warehouse yet: nothing to import.
    QVERIFY(AppFixture::clickButton(prepare, QStringLiteral("BtnIMPort")));
    // The click gives only this message, without opening the product filter.
    QCOMPARE(app.messages().texts(), QStringList{"请先选择仓库!"});
    prepare->MastData->fieldByName("ckdh")->setAsString("01");

    // The current stock without zero quantities; again with them, replacing the lines.
    app.messages().clear();
    app.messages().onModal(confirmFilter(true));
    QVERIFY(AppFixture::clickButton(prepare, QStringLiteral("BtnIMPort")));
    // Skipping zeros leaves out B200 (cksl 0), and warehouse 02's row never belongs to this
    // document, so two lines remain.
    QCOMPARE(app.messages().texts(), QStringList{"系统将向本单添加新的数据！"});
    QCOMPARE(countLines(prepare), (QStringList{"A100/Z01/C01=5", "A100/Z02/C02=2"}));
    app.messages().clear();
    app.messages().onModal(confirmFilter(false));
    QVERIFY(AppFixture::clickButton(prepare, QStringLiteral("BtnIMPort")));
    // A document that already has lines announces the deletion before the addition. With zeros
    // kept, B200 comes in as the third line.
    QCOMPARE(app.messages().texts(), (QStringList{"系统将删除本单原有的数据！", "系统将向本单添加新的数据！"}));
    QCOMPARE(prepare->Detaildata->recordCount(), 3);
    // The closing data: the latest closed month only.
    app.messages().onModal(confirmFilter(false));
    QVERIFY(AppFixture::clickButton(prepare, QStringLiteral("BtnDRCHSJ")));
    // The closing-data import also replaces the lines: three become two. A100 S/红 comes from
    // 202606 with 6, not 202605's 4, and A100 M/蓝 is kept with 0 because zeros are not skipped.
    QCOMPARE(countLines(prepare), (QStringList{"A100/Z01/C01=6", "A100/Z02/C02=0"}));
    // Leaving the filter with 退出 imports nothing.
    app.messages().onModal([](QDialog &dialog) { QTest::mouseClick(dialog.findChild<TfrmCPGL *>()->BtnExit, Qt::LeftButton); });
    QVERIFY(AppFixture::clickButton(prepare, QStringLiteral("BtnIMPort")));
    // Still the two closing lines: leaving the filter deleted nothing either.
    QCOMPARE(prepare->Detaildata->recordCount(), 2);
    app.messages().onModal(confirmFilter(true));
    QVERIFY(AppFixture::clickButton(prepare, QStringLiteral("BtnIMPort")));
    // Saved after a last import of the current stock without zeros, so every stored count starts
    // at 0.
    QVERIFY(AppFixture::clickButton(prepare, QStringLiteral("BtnSave")));
    QVERIFY(!prepare->MastData->isEditing());
    QCOMPARE(storedCountLines(number), (QStringList{"1 A100/Z01/C01=5:0", "2 A100/Z02/C02=2:0"}));

    // The count.
    auto *counting = qobject_cast<TfrmKCPDD *>(app.openForm(QStringLiteral("frmKCPDD")));
    QVERIFY(counting);
    QCOMPARE(counting->MastData->fieldByName("pddh")->asString(), number);
    // Before BtnEdit the scan box and the file import (BtmImp) are off and generation
    // (BtnExceport) is on. Editing turns generation off.
    QVERIFY(!counting->cxDBTextEdit3->isEnabled());
    QVERIFY(counting->BtnExceport->isEnabled());
    QVERIFY(!counting->BtmImp->isEnabled());
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnEdit")));
    QVERIFY(!counting->BtnExceport->isEnabled());
    for (int i = 0; i < 3; ++i)
        scan(counting, QStringLiteral("6900001"));
    scan(counting, QStringLiteral("6900003")); // only in the other warehouse
    app.messages().clear();
    scan(counting, QStringLiteral("nothing"));
    // An unknown barcode gives one message that names the warehouse, and no line is added.
    QCOMPARE(app.messages().texts(), QStringList{"nothing在仓库总仓中不存在！"});
    QCOMPARE(counting->cxDBTextEdit3->text(), QStringLiteral("nothing"));
    // The warehouse 02 barcode appended a third line with book 0 and counted 1.
    QCOMPARE(countLines(counting), (QStringList{"A100/Z01/C01=5:3", "A100/Z02/C02=2:0", "A100/Z02/C01=0:1"}));

    // The counting machine's file in GBK: the second count of a barcode stands;
    // an unknown barcode goes to the failures file and the import goes on.
    // The failures file is GBK, like the files it comes from, and the user
    // is told how many barcodes failed and where the file is.
    QFile::remove(TfrmKCPDD::FailedLinesFile());
    app.messages().clear();
    // A machine line is "number,barcode,quantity". 6900002 is read with 4 and then 1, and the
    // later value replaces pdsl, so its line becomes 2:1. The unknown barcode does not stop the
    // other lines.
    counting->ImportCountMachineFile(writeFile(files, "pd.txt", gbk(QStringLiteral("机1,6900002,4\r\n机1,未知码,3\r\n机2,6900002,1\r\n"))));
    QCOMPARE(countLines(counting), (QStringList{"A100/Z01/C01=5:3", "A100/Z02/C02=2:1", "A100/Z02/C01=0:1"}));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("有1个条码在库存中不存在，没有导入，已记录在文件%1中。")
                                                     .arg(QDir::toNativeSeparators(TfrmKCPDD::FailedLinesFile()))});
    QFile failed(TfrmKCPDD::FailedLinesFile());
    QVERIFY(failed.open(QIODevice::ReadOnly));
    const QByteArray failedBytes = failed.readAll();
    // The refused line starts with its barcode and quantity as GBK bytes. The hex dump in the
    // failure text shows the bytes if it does not.
    QVERIFY2(failedBytes.startsWith(gbk(QStringLiteral("未知码,3检测时间："))), failedBytes.toHex().constData());
    // A UTF-8 file with a faulty quantity: that line is listed, the others are taken.
    app.messages().clear();
    const QString faulty = writeFile(files, "pd2.txt", QString("1,6900001,3\n2,6900002,two\n").toUtf8());
    counting->ImportCountMachineFile(faulty);
    QCOMPARE(app.messages().texts(),
             QStringList{QStringLiteral("文件“%1”中有1行数据有错，没有导入，已列在窗口下方；其余的数据已经导入。")
                             .arg(QDir::toNativeSeparators(faulty))});
    // Memo1's first line is its heading. Index 1 is the first listed line, with the line number,
    // barcode, raw quantity and reason.
    QCOMPARE(counting->Memo1->toPlainText().split('\n').value(1),
             QStringLiteral("第2行  条码：6900002  数量：two  原因：数量不是数字，应为0到9999999999.99之间、最多2位小数的数"));
    QCOMPARE(countLines(counting).first(), QStringLiteral("A100/Z01/C01=5:3"));
    widgets::DBGrid *grid = counting->DetailGridDBTableView1;
    // yksl is pdsl − kcsl of the current record: 3 − 5 = −2 for A100 S/红.
    QCOMPARE(counting->Detaildata->fieldByName("yksl")->asDecimal().toString(), QStringLiteral("-2")); // current: the last posted
    // The footers sum each column: kcsl 5 + 2 + 0 = 7, pdsl 3 + 1 + 1 = 5, yksl −2 − 1 + 1 = −2.
    QCOMPARE(grid->footerValue(grid->columnByField("kcsl")->index()), db::Decimal(7));
    QCOMPARE(grid->footerValue(grid->columnByField("pdsl")->index()), db::Decimal(5));
    QCOMPARE(grid->footerValue(grid->columnByField("yksl")->index()), db::Decimal(-2));
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnSave")));
    QCOMPARE(storedCountLines(number), (QStringList{"1 A100/Z01/C01=5:3", "2 A100/Z02/C02=2:1", "3 A100/Z02/C01=0:1"}));

    // The count sheet: no book quantities, no differences.
    QString opened;
    // OpenExportedFile is replaced so the export only records the path instead of opening the
    // workbook. It is reset right after the click so later tests are not affected.
    OpenExportedFile = [&opened](const QString &path) { opened = path; };
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("btnExcel")));
    OpenExportedFile = nullptr;
    QCOMPARE(opened, TfrmKCPDD::CountSheetFile());
    QVERIFY(opened.endsWith(QStringLiteral("盘点清单.xlsx")));
    const sheet::SheetData printed = sheet::ReadSheet(opened);
    // Four rows: the caption row and the three lines.
    QCOMPARE(printed.rowCount(), 4);
    // The captions are the first row's cells as text. The columns below are found by caption, not
    // by position.
    const QStringList captions = [&] {
        QStringList list;
        for (const QVariant &cell : printed.rows.first())
            list << cell.toString();
        return list;
    }();
    QVERIFY2(captions.contains(QStringLiteral("盘点数量")) && captions.contains(QStringLiteral("品名规格")), qPrintable(captions.join(',')));
    QVERIFY(!captions.contains(QStringLiteral("帐面数量")) && !captions.contains(QStringLiteral("盈亏数量")));

    // The printed sheet, filled in by the counters, reads back in.
    {
        sheet::SheetWriter filled(files.filePath("filled.xlsx"));
        // Every printed cell is copied as text. Then row 1's 盘点数量 cell is overwritten with the
        // number 3, so the sheet read back mixes text cells and a numeric cell.
        for (int c = 0; c < captions.size(); ++c) {
            for (int r = 0; r < printed.rowCount(); ++r)
                filled.writeText(r, c, printed.cell(r, c).toString());
        }
        filled.writeNumber(1, int(captions.indexOf(QStringLiteral("盘点数量"))), 3);
        filled.save();
    }
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnEdit")));
    app.messages().clear();
    // Row 1 holds 3 for the line already counted 3, so the stored lines after the save equal those
    // before. The import must still report success and keep Memo1 hidden, since every row was
    // found.
    counting->ImportCountSheet(files.filePath("filled.xlsx"));
    QCOMPARE(app.messages().texts(), QStringList{"已成功导入数据！"});
    QVERIFY(counting->Memo1->isHidden());
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnSave")));
    QCOMPARE(storedCountLines(number), (QStringList{"1 A100/Z01/C01=5:3", "2 A100/Z02/C02=2:1", "3 A100/Z02/C01=0:1"}));

    // The preparation window is being modified on another desk meanwhile.
    prepare->MastData->refresh();
    QVERIFY(AppFixture::clickButton(prepare, QStringLiteral("BtnEdit")));

    // Generating: asked first; 5 counted 3 is −2 at cost 12.5.
    app.messages().clear();
    app.messages().answer(forms::Answer::Yes);
    // Yes answers the confirmation. The adjustment's number is then found by pddh in pdtzzb.
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnExceport")));
    const QString adjustment = queryText(QStringLiteral("select tzdh from pdtzzb where pddh='%1'").arg(number));
    QVERIFY(!adjustment.isEmpty());
    QCOMPARE(app.messages().texts(), (QStringList{"您对仓库：总仓的盘点确实已经完成！",
                                                  QStringLiteral("已经成功生成了调整数据，请到调整单中查看单:%1数据。").arg(adjustment)}));
    // Each line's sl is pdsl − kcsl and je is sl × cbj: 3 − 5 = −2, −2 × 12.5 = −25. The bz names
    // the stocktaking and the counted line's xh.
    QCOMPARE(adjustmentLines(adjustment),
             (QStringList{QStringLiteral("1 A100/Z01/C01 -2=3-5 12.5 -25 | 盘点单号：%1 序号：1 ").arg(number),
                          QStringLiteral("2 A100/Z02/C02 -1=1-2 12.5 -12.5 | 盘点单号：%1 序号：2 ").arg(number),
                          QStringLiteral("3 A100/Z02/C01 1=1-0 12.5 12.5 | 盘点单号：%1 序号：3 ").arg(number)}));
    // The adjustment is stored unaudited with checkflag '1', in the stocktaking's warehouse.
    QCOMPARE(queryText(QStringLiteral("select checkflag from pdtzzb where tzdh='%1'").arg(adjustment)), QStringLiteral("1"));
    QCOMPARE(queryText(QStringLiteral("select ckdh from pdtzzb where tzdh='%1'").arg(adjustment)), QStringLiteral("01"));
    // djrq is read raw and converted to a DateTime, then compared with midnight of ServerNow's
    // date.
    const QDateTime dated = db::Field::convert(ScalarSql(QStringLiteral("select djrq from pdtzzb where tzdh='%1'").arg(adjustment)),
                                               db::FieldType::DateTime)
                                .toDateTime();
    QCOMPARE(dated, QDateTime(ServerNow().date(), QTime(0, 0))); // the server's day, stored as a date
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("5")); // not before the audit

    // From now on: refused, with the adjustment's number.
    const QString refusal = QStringLiteral("当前盘点准备单数据已经生成了调整单%1，不能再修改！").arg(adjustment);
    // BtnEdit and BtnDelete each give the refusal naming the adjustment and leave the document out
    // of edit mode.
    for (const char *button : {"BtnEdit", "BtnDelete"}) {
        app.messages().clear();
        QVERIFY(AppFixture::clickButton(counting, QLatin1String(button)));
        QCOMPARE(app.messages().texts(), QStringList{refusal});
        QVERIFY(!counting->MastData->isEditing());
    }
    app.messages().clear();
    app.messages().answer(forms::Answer::Yes);
    // Generation still asks first and then refuses. The count query below confirms no second
    // adjustment was made.
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnExceport")));
    QCOMPARE(app.messages().texts(), (QStringList{"您对仓库：总仓的盘点确实已经完成！", refusal}));
    app.messages().clear();
    app.messages().onModal(confirmFilter(true));
    // The preparation window's import is refused too. Its lines stay the three it showed after the
    // refresh.
    QVERIFY(AppFixture::clickButton(prepare, QStringLiteral("BtnIMPort")));
    QCOMPARE(app.messages().texts(), QStringList{refusal});
    QCOMPARE(countLines(prepare), (QStringList{"A100/Z01/C01=5", "A100/Z02/C02=2", "A100/Z02/C01=0"}));
    QCOMPARE(count(QStringLiteral("select count(*) from pdtzzb where pddh='%1'").arg(number)), 1);
    QVERIFY(noDiscrepancies());
}

// With kcsl equal to pdsl on every line, generation writes neither a header nor lines, and the
// stocktaking stays editable.
void TestStocktaking::nothingDiffersNothingWritten()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    addStocktaking(QStringLiteral("202607010001"), {{"A100", "Z01", "C01", 5, 5}, {"A100", "Z02", "C02", 2, 2}});
    auto *counting = qobject_cast<TfrmKCPDD *>(app.openForm(QStringLiteral("frmKCPDD")));
    QVERIFY(counting);
    // No: nothing happens.
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnExceport")));
    QCOMPARE(app.messages().texts(), QStringList{"您对仓库：总仓的盘点确实已经完成！"});
    app.messages().clear();
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnExceport")));
    QCOMPARE(app.messages().texts(), (QStringList{"您对仓库：总仓的盘点确实已经完成！",
                                                  "盘点数量与帐面数量全部相同，没有需要调整的数据，没有生成调整单。"}));
    QCOMPARE(count("select count(*) from pdtzzb"), 0);
    QCOMPARE(count("select count(*) from pdtzcb"), 0);
    // The preview is the stocktaking's printout.
    app.messages().onModal([](QDialog &dialog) { dialog.reject(); });
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("btnPriview")));
    QCOMPARE(app.messages().pendingDrivers(), 0);
    QCOMPARE(PrintWhere, QStringLiteral(" where pddh='202607010001'"));
    // Still modifiable.
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnEdit")));
    QVERIFY(counting->MastData->isEditing());
    QVERIFY(noDiscrepancies());
}

// The spreadsheet import changes the window's lines only: the user's unsaved
// changes stay, a count that is no number is listed and not written, and
// the save writes the rest.
void TestStocktaking::countSheetImport()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    addStocktaking(QStringLiteral("202607010001"), {{"A100", "Z01", "C01", 5, 0}, {"A100", "Z02", "C02", 2, 0}});
    auto *counting = qobject_cast<TfrmKCPDD *>(app.openForm(QStringLiteral("frmKCPDD")));
    QVERIFY(counting);
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnEdit")));
    // cxButton1, the sheet import, is enabled while editing.
    QVERIFY(counting->cxButton1->isEnabled());
    QVERIFY(counting->Detaildata->locate("cmdh", "Z02"));
    counting->Detaildata->edit();
    // The Z02/C02 line has no valid count in count.xls (its "x2" is refused below). The 9 typed
    // here must survive the import.
    counting->Detaildata->fieldByName("pdsl")->setAsDecimal(db::Decimal(9)); // typed, not saved
    counting->Detaildata->post();

    // count.xls is test data. The results below are what it must give: 红/S counted 7, 蓝/M refused
    // for "x2", and item Z999 absent from the stocktaking.
    counting->ImportCountSheet(QFINDTESTDATA("data/count.xls"));
    QCOMPARE(app.messages().texts(), QStringList{"已成功导入数据！"});
    QVERIFY(!counting->Memo1->isHidden());
    QCOMPARE(counting->Memo1->toPlainText().split('\n'),
             (QStringList{"以下商品导入时没有找到对应的盘点单数据！",
                          "盘点数量有错  货号：A100 品名规格：衬衫 颜色：蓝 尺码：M 单位：件 数量为：x2  "
                          "原因：数量不是数字，应为0到9999999999.99之间、最多2位小数的数",
                          "货号：Z999 品名规格：不存在 颜色：红 尺码：S 单位：件"}));
    // 衬 is the beginning of 衬衫: the line is found.
    QCOMPARE(countLines(counting), (QStringList{"A100/Z01/C01=5:7", "A100/Z02/C02=2:9"}));
    QCOMPARE(queryText("select pdsl from pdzbcb where xh=1"), QStringLiteral("0"));
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnSave")));
    QCOMPARE(storedCountLines("202607010001"), (QStringList{"1 A100/Z01/C01=5:7", "2 A100/Z02/C02=2:9"}));

    // A sheet whose every row is found hides the list again; one that cannot
    // be opened says so.
    QTemporaryDir files;
    // A GBK CSV with the six captions and one row, which sets 红/S to 4.
    const QString csv = writeFile(files, "ok.csv", gbk(QStringLiteral("货号,品名规格,颜色,尺码,单位,盘点数量\nA100,衬衫,红,S,件,4\n")));
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnEdit")));
    app.messages().clear();
    counting->ImportCountSheet(csv);
    QVERIFY(counting->Memo1->isHidden());
    QCOMPARE(countLines(counting).first(), QStringLiteral("A100/Z01/C01=5:4"));
    app.messages().clear();
    // A file named .xlsx that holds plain text. The message must say it is text and give the
    // native path.
    counting->ImportCountSheet(writeFile(files, "bad.xlsx", "no workbook"));
    // Exactly one message; the lines stay as they were.
    QCOMPARE(app.messages().texts().size(), 1);
    QVERIFY2(app.messages().texts().constFirst().startsWith(QStringLiteral("打开Excel文件失败！\n文件“%1”：文件是文本，不是Excel工作簿")
                                                               .arg(QDir::toNativeSeparators(files.filePath("bad.xlsx")))),
             qPrintable(app.messages().texts().constFirst()));
    QVERIFY(noDiscrepancies());
}

// The adjustment is dated today: in a costed month it is refused, with the
// month named, and nothing is written; the costing deleted, it is generated.
void TestStocktaking::noAdjustmentIntoCostedMonth()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    addStocktaking(QStringLiteral("202607010001"), {{"A100", "Z01", "C01", 5, 3}});
    // The clock is pinned into July so the adjustment is dated in 202607, the month the cbhsls row
    // below covers.
    db::Clock::pin(QDateTime(QDate(2026, 7, 20), QTime(10, 0)));
    exec("insert into cbhsls (ny,ksrq,jsrq,hsff,bz) values ('202607','2026-07-01 00:00:00','2026-08-01 00:00:00','3','')");
    try {
        // Called directly on the shared connection. The refusal arrives as a thrown forms::Refusal
        // whose text starts with the month.
        GenerateAdjustment(SharedConnection(), QStringLiteral("202607010001"));
        QFAIL("an adjustment generated into a costed month");
    } catch (const forms::Refusal &refusal) {
        QVERIFY2(refusal.text().startsWith(QStringLiteral("年月202607已经成本核算")), qPrintable(refusal.text()));
    }
    // Refused before anything was written: no header exists.
    QCOMPARE(count("select count(*) from pdtzzb"), 0);
    exec("delete from cbhsls");
    // With the costing row gone, the same stocktaking generates; number is non-empty.
    QVERIFY(!GenerateAdjustment(SharedConnection(), QStringLiteral("202607010001")).number.isEmpty());
    QCOMPARE(count("select count(*) from pdtzzb"), 1);
    // Releases the pinned clock for the following tests.
    db::Clock::unpin();
}

// Two workstations generating for one stocktaking at once: the second waits
// for the first and finds its adjustment.
// An adjustment line keeps its cost as money: the archive's 2.005 becomes
// 2.00 (halves to even) before the amount, so 3 pieces are worth 6.00 and
// the line's cost times its quantity is its amount, on a generated
// adjustment and on a line typed into the adjustment window.
void TestStocktaking::generatedCostIsMoney()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    // C205 has only cbj among the price columns; its cbj of 2.005 has three decimals.
    exec("insert into cpda (item,pm,dwdh,cbj,flag) values ('C205','领带','001',2.005,1)");
    // Book 0, counted 3, so the adjustment line's sl is 3.
    addStocktaking(QStringLiteral("202607010001"), {{"C205", "999", "999", 0, 3}});
    const GeneratedAdjustment made = GenerateAdjustment(SharedConnection(), QStringLiteral("202607010001"));
    // cbj is stored as 2 and je is 3 × 2 = 6, not 3 × 2.005 = 6.015. The list shows decimals
    // without trailing zeros.
    QCOMPARE(adjustmentLines(made.number), QStringList{"1 C205/999/999 3=3-0 2 6 | 盘点单号：202607010001 序号：1 "});

    auto *window = qobject_cast<TfrmKCTZD *>(app.openForm(QStringLiteral("frmKCTZD")));
    QVERIFY(window);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    window->MastData->fieldByName("ckdh")->setAsString("01");
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    window->Detaildata->fieldByName("item")->setAsString("C205");
    window->Detaildata->fieldByName("sl")->setAsDecimal(db::Decimal(3));
    // Typing the item fills cbj from cpda with the same rounding, and je follows as sl × cbj.
    QCOMPARE(window->Detaildata->fieldByName("cbj")->asDecimal().toString(), QStringLiteral("2"));
    QCOMPARE(window->Detaildata->fieldByName("je")->asDecimal().toString(), QStringLiteral("6"));
}

// One stocktaking, two connections generating for it. The first still holds its transaction open
// while the second starts.
void TestStocktaking::twoGenerationsAtOnce()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    addStocktaking(QStringLiteral("202607010001"), {{"A100", "Z01", "C01", 5, 3}});
    // first is a second connection to the same database, standing for another workstation.
    auto first = app.database().openSecondConnection();
    const QString connectionString = app.database().connectionString();

    // held keeps first's transaction open until held.commit() below.
    db::Transaction held(*first); // the first workstation's unit, still open
    // Generated inside the open transaction, so its header and lines are not yet committed.
    const GeneratedAdjustment made = GenerateAdjustment(*first, QStringLiteral("202607010001"));
    QVERIFY(!made.number.isEmpty());
    GeneratedAdjustment second;
    QString failure;
    // The other workstation runs in its own thread with its own connection, opened from the
    // connection string. It can block while the main thread goes on to commit.
    QThread *other = QThread::create([&] {
        try {
            db::Connection connection(connectionString);
            connection.open();
            second = GenerateAdjustment(connection, QStringLiteral("202607010001"));
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    });
    other->start();
    // Gives the thread time to reach the generation and block on the first transaction before the
    // commit releases it.
    QTest::qWait(400); // the second workstation is waiting now
    held.commit();
    // 30 seconds bounds the wait, so a lock that is never released fails the test instead of
    // hanging it.
    QVERIFY(other->wait(30000));
    delete other;
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The second call finds the committed adjustment and reports it as existing, with an empty
    // number of its own.
    QCOMPARE(second.existing, made.number);
    QVERIFY(second.number.isEmpty());
    QCOMPARE(count("select count(*) from pdtzzb"), 1);
    QCOMPARE(count("select count(*) from pdtzcb"), 1);
    QVERIFY(noDiscrepancies());
}

void TestStocktaking::adjustmentAuditAndBack()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    auto *window = qobject_cast<TfrmKCTZD *>(app.openForm(QStringLiteral("frmKCTZD")));
    QVERIFY(window);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    // The warehouse combo box cxDBLookupComboBox1 is enabled on a new adjustment; once the
    // adjustment is stored, BtnEdit leaves it disabled.
    QVERIFY(window->cxDBLookupComboBox1->isEnabled());
    const QString number = window->MastData->fieldByName("tzdh")->asString();

    // No line before the warehouse.
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    QCOMPARE(app.messages().texts(), QStringList{"请先选择要调整的仓库！"});
    QCOMPARE(window->Detaildata->recordCount(), 0);
    window->MastData->fieldByName("ckdh")->setAsString("01");

    // +3 and −2 for two stock rows, +4 for a key without a stock row.
    struct Typed {
        const char *item, *size, *colour;
        int quantity;
    };
    app.messages().clear();
    // Each line: add, set the key and sl, post. The −2 raises one message, but its post still goes
    // through.
    for (const Typed &typed : {Typed{"A100", "Z01", "C01", 3}, Typed{"A100", "Z02", "C02", -2}, Typed{"A100", "Z01", "C02", 4}}) {
        QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
        window->Detaildata->fieldByName("item")->setAsString(QLatin1String(typed.item));
        window->Detaildata->fieldByName("cmdh")->setAsString(QLatin1String(typed.size));
        window->Detaildata->fieldByName("ysdh")->setAsString(QLatin1String(typed.colour));
        window->Detaildata->fieldByName("sl")->setAsDecimal(db::Decimal(typed.quantity));
        window->Detaildata->post();
    }
    QCOMPARE(app.messages().texts(), QStringList{"数量小于等于0"}); // said, and the −2 stays
    QVERIFY(window->Detaildata->locate("cmdh;ysdh", QVariantList{"Z02", "C02"}));
    // je for −2 at cbj 12.5 is −25.
    QCOMPARE(window->Detaildata->fieldByName("je")->asDecimal().toString(), QStringLiteral("-25"));
    QVERIFY(window->Detaildata->fieldByName("kcsl")->isReadOnly());
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QVERIFY(!window->MastData->isEditing());
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("5")); // saving posts nothing
    // The third line's key has no cpkc row, and saving does not create one.
    QCOMPARE(count("select count(*) from cpkc where item='A100' and cmdh='Z01' and ysdh='C02'"), 0);
    QVERIFY(noDiscrepancies());

    // The warehouse of a stored adjustment stays.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    QVERIFY(!window->cxDBLookupComboBox1->isEnabled());
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("btnCancel")));

    // The audit adds each line's sl to cksl: 5 + 3 = 8, 2 − 2 = 0, and 4 on the Z01/C02 key.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnCheck")));
    QVERIFY(window->AuditPostFlag);
    QCOMPARE(queryText(QStringLiteral("select checkflag from pdtzzb where tzdh='%1'").arg(number)), QStringLiteral("2"));
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("8"));
    QCOMPARE(stock("01", "A100", "Z02", "C02"), QStringLiteral("0"));
    QCOMPARE(stock("01", "A100", "Z01", "C02"), QStringLiteral("4")); // created by the audit
    // The button's text becomes 反审核, so the next click takes the audit back.
    QCOMPARE(window->BtnCheck->text(), QStringLiteral("反审核"));
    QVERIFY(noDiscrepancies());
    app.messages().onModal([](QDialog &dialog) { dialog.reject(); });
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("btnPriview")));
    QCOMPARE(PrintWhere, QStringLiteral(" where tzdh='%1'").arg(number));

    // Taking back subtracts the same quantities: 8 − 3 = 5, 0 + 2 = 2, 4 − 4 = 0. The row the
    // audit created stays, now with 0.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnCheck")));
    QVERIFY(!window->AuditPostFlag);
    QCOMPARE(queryText(QStringLiteral("select checkflag from pdtzzb where tzdh='%1'").arg(number)), QStringLiteral("1"));
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("5"));
    QCOMPARE(stock("01", "A100", "Z02", "C02"), QStringLiteral("2"));
    QCOMPARE(stock("01", "A100", "Z01", "C02"), QStringLiteral("0"));
    QVERIFY(noDiscrepancies());

    // Closed: refused, nothing changes.
    exec(QStringLiteral("update pdtzzb set checkflag='3' where tzdh='%1'").arg(number));
    window->MastData->refresh();
    app.messages().clear();
    window->CheckRecord();
    QCOMPARE(app.messages().texts(), QStringList{"本单已经结案，不能够被修改!"});
    QCOMPARE(queryText(QStringLiteral("select checkflag from pdtzzb where tzdh='%1'").arg(number)), QStringLiteral("3"));
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("5"));

    // Deleting in state 1 touches no stock.
    exec(QStringLiteral("update pdtzzb set checkflag='1' where tzdh='%1'").arg(number));
    window->MastData->refresh();
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelete")));
    QCOMPARE(count(QStringLiteral("select count(*) from pdtzcb where tzdh='%1'").arg(number)), 0);
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("5"));
    QCOMPARE(stock("01", "A100", "Z02", "C02"), QStringLiteral("2"));
    QVERIFY(noDiscrepancies());
}

// The window shows an adjustment in state 1 that another workstation has
// just audited: its click posts nothing a second time.
void TestStocktaking::twoAuditsAtOnce()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    addStocktaking(QStringLiteral("202607010001"), {{"A100", "Z01", "C01", 5, 3}});
    const QString number = GenerateAdjustment(SharedConnection(), QStringLiteral("202607010001")).number;
    auto *window = qobject_cast<TfrmKCTZD *>(app.openForm(QStringLiteral("frmKCTZD")));
    QVERIFY(window);
    // The window has loaded the adjustment in state 1 before the other connection audits it.
    QCOMPARE(window->MastData->fieldByName("checkflag")->asString().trimmed(), QStringLiteral("1"));

    auto other = app.database().openSecondConnection();
    // AuditAdjustment returns true when it posts: 5 + (3 − 5) = 3.
    QVERIFY(AuditAdjustment(*other, number, true));
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("3"));
    app.messages().clear();
    // The window checks the stored state, not its own copy. It refuses with the number, shows
    // state 2 afterwards and posts nothing.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnCheck")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("调整单%1的状态已被其他用户改变，请查看后再操作！").arg(number)});
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("3"));
    QCOMPARE(window->MastData->fieldByName("checkflag")->asString().trimmed(), QStringLiteral("2"));
    QVERIFY(!AuditAdjustment(*other, number, true)); // a second audit of an audited one
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("3"));
    QVERIFY(noDiscrepancies());
}

// An adjustment generated from a stocktaking in product-code order, where
// the categories interleave: the grid shows it by category, and modifying
// and saving it keeps the lines' numbers (no line takes another's number);
// the audit then posts the modified lines.
void TestStocktaking::generatedAdjustmentModified()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    // C300 shares A100's category 001001 and D400 shares B200's 002. Product order (A100, B200,
    // C300, D400) and category order interleave.
    exec("insert into cpda (item,pm,dwdh,cbj,lsj,zk,flag,cplb) values ('C300','外套','001',20,199,100,1,'001001')");
    exec("insert into cpda (item,pm,dwdh,cbj,lsj,zk,flag,cplb) values ('D400','手套','001',3,15,100,1,'002')");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('01','C300','999','999',1,1,'C300TM')");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('01','D400','999','999',2,2,'D400TM')");
    // The lookups are reread again because of the two new products.
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
    const QString counted = QStringLiteral("202607010001");
    // sl = pdsl − kcsl gives −2, 4, 2 and −1, so all four lines differ and are generated with xh 1
    // to 4.
    addStocktaking(counted, {{"A100", "Z01", "C01", 5, 3}, {"B200", "999", "999", 0, 4}, {"C300", "999", "999", 1, 3},
                             {"D400", "999", "999", 2, 1}});
    const QString number = GenerateAdjustment(SharedConnection(), counted).number;
    QVERIFY(!number.isEmpty());

    // Opens a new adjustment window and locates the adjustment by tzdh. A window that cannot
    // locate it gives nullptr, so QVERIFY(window) fails.
    const auto open = [&] {
        auto *window = qobject_cast<TfrmKCTZD *>(app.openForm(QStringLiteral("frmKCTZD")));
        if (window && !window->MastData->locate(QStringLiteral("tzdh"), number))
            return static_cast<TfrmKCTZD *>(nullptr);
        return window;
    };
    // The lines as the grid shows them, "xh item/size/colour sl".
    const auto shown = [](TfrmKCTZD *window) {
        // Reads the grid's model rather than the dataset, so the list is in the order the grid
        // shows. ValueRole gives the raw values.
        QAbstractItemModel *model = window->DetailGridDBTableView1->model();
        const widgets::DataSetModel *lines = window->DetailGridDBTableView1->dataModel();
        QStringList result;
        for (int row = 0; row < model->rowCount(); ++row) {
            const auto cell = [&](const char *field) {
                return model->index(row, lines->columnOfField(QLatin1String(field))).data(widgets::DataSetModel::ValueRole);
            };
            result << QStringLiteral("%1 %2/%3/%4 %5")
                          .arg(cell("xh").toString(), cell("item").toString(), cell("cmdh").toString(),
                               cell("ysdh").toString(), db::Decimal::fromVariant(cell("sl")).toString());
        }
        return result;
    };
    TfrmKCTZD *window = open();
    QVERIFY(window);
    // Category 001001 first (xh 1 and 3), then 002 (xh 2 and 4). xh keeps the generation's product
    // order.
    QCOMPARE(shown(window), (QStringList{"1 A100/Z01/C01 -2", "3 C300/999/999 2", "2 B200/999/999 4", "4 D400/999/999 -1"}));

    // D400 counted again (no difference), C300 counted 5, a line forgotten.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    QVERIFY(window->Detaildata->locate(QStringLiteral("item"), QStringLiteral("D400")));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelRow")));
    QVERIFY(window->Detaildata->locate(QStringLiteral("item"), QStringLiteral("C300")));
    window->Detaildata->edit();
    // sl becomes 4 while the stored kcsl 1 and pdsl 3 stay. The line below reads 4=3-1, with je 4
    // × 20 = 80.
    window->Detaildata->fieldByName("sl")->setAsDecimal(db::Decimal(4));
    window->Detaildata->post();
    // The added line takes xh 4, freed by D400's deletion. It has kcsl and pdsl 0 and an empty bz.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    window->Detaildata->fieldByName("item")->setAsString(QStringLiteral("A100"));
    window->Detaildata->fieldByName("cmdh")->setAsString(QStringLiteral("Z02"));
    window->Detaildata->fieldByName("ysdh")->setAsString(QStringLiteral("C02"));
    window->Detaildata->fieldByName("sl")->setAsDecimal(db::Decimal(3));
    window->Detaildata->post();
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    // No messages: the new number and the kept numbers do not collide.
    QCOMPARE(app.messages().texts(), QStringList());
    QVERIFY(!window->MastData->isEditing());
    const QString note = QStringLiteral("盘点单号：%1 序号：%2 ");
    QCOMPARE(adjustmentLines(number), (QStringList{"1 A100/Z01/C01 -2=3-5 12.5 -25 | " + note.arg(counted, "1"),
                                                   "2 B200/999/999 4=4-0 4 16 | " + note.arg(counted, "2"),
                                                   "3 C300/999/999 4=3-1 20 80 | " + note.arg(counted, "3"),
                                                   "4 A100/Z02/C02 3=0-0 12.5 37.5 | "}));
    // Closed and reopened, so the grid is built from the saved rows.
    window->close();
    AppFixture::processEvents();
    window = open();
    QVERIFY(window);
    // The added A100 line now sorts into 001001 with the other two.
    QCOMPARE(shown(window), (QStringList{"1 A100/Z01/C01 -2", "3 C300/999/999 4", "4 A100/Z02/C02 3", "2 B200/999/999 4"}));
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("5")); // saving posts nothing

    // The audit posts the lines as modified, and takes them back.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnCheck")));
    // The audit adds sl to cksl: A100 S/红 5 − 2 = 3, B200 0 + 4 = 4, C300 1 + 4 = 5, and A100 M/蓝
    // 2 + 3 = 5. D400 stays at 2 since its line was deleted.
    const QStringList audited{stock("01", "A100", "Z01", "C01"), stock("01", "B200", "999", "999"),
                              stock("01", "C300", "999", "999"), stock("01", "D400", "999", "999"),
                              stock("01", "A100", "Z02", "C02")};
    QCOMPARE(audited, (QStringList{"3", "4", "5", "2", "5"}));
    QVERIFY(noDiscrepancies());
    // Taking the audit back restores C300 to 1.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnCheck")));
    QCOMPARE(stock("01", "C300", "999", "999"), QStringLiteral("1"));

    // Modified again: the first line goes, the others close up; audited again.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    // Deleting xh 1 renumbers the rest in xh order: B200 2→1, C300 3→2, A100 M/蓝 4→3.
    QVERIFY(window->Detaildata->locate(QStringLiteral("xh"), 1));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelRow")));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QVERIFY(!window->MastData->isEditing());
    QCOMPARE(shown(window), (QStringList{"2 C300/999/999 4", "3 A100/Z02/C02 3", "1 B200/999/999 4"}));
    QCOMPARE(count(QStringLiteral("select count(*) from pdtzcb where tzdh='%1'").arg(number)), 3);
    // The second audit posts only the three remaining lines, so A100 S/红 stays at 5.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnCheck")));
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("5"));
    QCOMPARE(stock("01", "B200", "999", "999"), QStringLiteral("4"));
    QCOMPARE(stock("01", "C300", "999", "999"), QStringLiteral("5"));
    QCOMPARE(stock("01", "A100", "Z02", "C02"), QStringLiteral("5"));
    QVERIFY(noDiscrepancies());
}

void TestStocktaking::directStockRowEditor()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    auto *window = qobject_cast<TfrmCpkcTz *>(app.openForm(QStringLiteral("frmCpkcTz")));
    QVERIFY(window);
    // One top-level node per warehouse, each labelled "name(#code)".
    QCOMPARE(window->Tree1->topLevelItemCount(), 2);
    QTreeWidgetItem *main = window->Tree1->topLevelItem(0);
    QCOMPARE(main->text(0), QStringLiteral("总仓(#01)"));
    // Warehouse 01 holds rows in two top categories, 上装 (through 衬衫类) and 配件; warehouse 02 holds
    // rows in one.
    QCOMPARE(main->childCount(), 2);
    QCOMPARE(main->child(0)->text(0), QStringLiteral("上装(#001)"));
    QCOMPARE(main->child(0)->child(0)->text(0), QStringLiteral("衬衫类(#001001)"));
    QCOMPARE(window->Tree1->topLevelItem(1)->childCount(), 1);

    // A category node shows its warehouse's rows of the category.
    window->Tree1->setCurrentItem(main->child(0)->child(0));
    // The 衬衫类 node shows A100's two rows in warehouse 01; the warehouse node shows all three of
    // its rows.
    QCOMPARE(window->CpkcData->recordCount(), 2);
    window->Tree1->setCurrentItem(main);
    QCOMPARE(window->CpkcData->recordCount(), 3);
    // Typing "b2" in lower case moves the current row to B200.
    QTest::keyClicks(window->TextEt1, QStringLiteral("b2"));
    QCOMPARE(window->CpkcData->fieldByName("item")->asString(), QStringLiteral("B200"));

    // Edits wait for 保存; 取消 drops them.
    window->CpkcData->edit();
    window->CpkcData->fieldByName("aqsl")->setAsDecimal(db::Decimal(3));
    window->CpkcData->post();
    // CMDCance drops the posted edit, so aqsl stays null in the table and queryText gives an empty
    // string.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("CMDCance")));
    QCOMPARE(queryText("select aqsl from cpkc where item='B200'"), QString());
    QVERIFY(window->CpkcData->locate("item", "B200"));
    window->CpkcData->edit();
    window->CpkcData->fieldByName("aqsl")->setAsDecimal(db::Decimal(3));
    window->CpkcData->post();
    // CMDRetun writes the posted edit to cpkc.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("CMDRetun")));
    QCOMPARE(queryText("select aqsl from cpkc where item='B200'"), QStringLiteral("3"));

    // Sizes and colours are picked by their codes through findData. An empty code leaves the
    // colour unchosen, which OK refuses.
    const auto fill = [](Tfrmkctzadd &dialog, const QString &item, const QString &size, const QString &colour) {
        dialog.edtItem->setText(item);
        dialog.cbCmdh->setCurrentIndex(dialog.cbCmdh->findData(size));
        dialog.cbYsdh->setCurrentIndex(dialog.cbYsdh->findData(colour));
    };
    // A row that exists: the five lines, and nothing added.
    app.messages().clear();
    app.messages().onModal([&](QDialog &dialog) {
        auto *add = dialog.findChild<Tfrmkctzadd *>();
        QVERIFY(add);
        QCOMPARE(add->edtCkmc->text(), QStringLiteral("总仓"));
        // BtnOKClick is called directly, three times in one dialog. The messages collect in order:
        // no item, no colour, and finally the existing key.
        add->BtnOKClick();
        QCOMPARE(app.messages().texts(), QStringList{"货号不能为空！"});
        fill(*add, "A100", "Z01", QString());
        add->BtnOKClick();
        fill(*add, "A100", "Z01", "C01");
        add->BtnOKClick();
    });
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("cxButton1")));
    QCOMPARE(app.messages().texts(),
             (QStringList{"货号不能为空！", "颜色不能为空！", "数据已经存在，不能新增！\n仓库代码：01\n产品型号：A100\n尺码代码：S (Z01)\n颜色代码：红 (C01)"}));
    // Still addShop's four rows: nothing was added.
    QCOMPARE(count("select count(*) from cpkc"), 4);

    // A new row is stored; one another desk stored meanwhile is refused in words.
    app.messages().clear();
    app.messages().onModal([&](QDialog &dialog) {
        auto *add = dialog.findChild<Tfrmkctzadd *>();
        fill(*add, "A100", "Z02", "C01");
        // edtCksl supplies the new row's cksl.
        add->edtCksl->setText("6");
        add->BtnOKClick();
    });
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("cxButton1")));
    QCOMPARE(stock("01", "A100", "Z02", "C01"), QStringLiteral("6"));
    app.messages().onModal([&](QDialog &dialog) {
        auto *add = dialog.findChild<Tfrmkctzadd *>();
        fill(*add, "B200", "Z01", "C01");
        add->BtnOKClick();
        // This insert runs after BtnOKClick, still inside the driver, so it lands before the
        // window writes its own row. That write then fails with one message, and the row with cksl
        // 1 stays.
        exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('01','B200','Z01','C01',1)");
    });
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("cxButton1")));
    QCOMPARE(app.messages().shown().size(), 1);
    QVERIFY2(app.messages().texts().first().startsWith(QStringLiteral("新增库存数据失败！")), qPrintable(app.messages().texts().first()));
    QCOMPARE(stock("01", "B200", "Z01", "C01"), QStringLiteral("1"));
}

// Both book imports list their lines by product, colour and size, whatever
// order the stock keys (warehouse, product, size, colour) or the rows have.
void TestStocktaking::importsOrderedByProductColourSize()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    // These rows follow the fixture's, so the insertion order differs from the colour-then-size
    // order expected.
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('01','A100','Z01','C02',3,3)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('01','A100','Z02','C01',4,4)");
    // The closing rows are inserted in yet another order, B200 first.
    exec("insert into cpykc (ny,ckdh,item,ysdh,cmdh,qmkcsl) values ('202606','01','B200','999','999',1)");
    exec("insert into cpykc (ny,ckdh,item,ysdh,cmdh,qmkcsl) values ('202606','01','A100','C01','Z02',2)");
    exec("insert into cpykc (ny,ckdh,item,ysdh,cmdh,qmkcsl) values ('202606','01','A100','C02','Z01',3)");
    auto *prepare = qobject_cast<TfrmKCPDZBD *>(app.openForm(QStringLiteral("frmKCPDZBD")));
    QVERIFY(prepare);
    QVERIFY(AppFixture::clickButton(prepare, QStringLiteral("BtnAppend")));
    prepare->MastData->fieldByName("ckdh")->setAsString("01");
    app.messages().onModal(confirmFilter(true));
    QVERIFY(AppFixture::clickButton(prepare, QStringLiteral("BtnIMPort")));
    // Within A100, colour C01 comes before C02, and within a colour size Z01 before Z02. B200 has
    // cksl 0 and is skipped.
    QCOMPARE(countLines(prepare),
             (QStringList{"A100/Z01/C01=5", "A100/Z02/C01=4", "A100/Z01/C02=3", "A100/Z02/C02=2"}));
    app.messages().onModal(confirmFilter(false));
    QVERIFY(AppFixture::clickButton(prepare, QStringLiteral("BtnDRCHSJ")));
    // With zeros kept, B200's closing 1 comes last, after every A100 line, and M/蓝 keeps its 0.
    QCOMPARE(countLines(prepare),
             (QStringList{"A100/Z01/C01=6", "A100/Z02/C01=2", "A100/Z01/C02=3", "A100/Z02/C02=0", "B200/999/999=1"}));
}

// Counting-machine files picked in the count window: each faulty line is
// listed with its reason while the good ones are taken; a file that is no
// text is refused as a whole. Only the save writes, and it writes nothing
// the column cannot keep.
void TestStocktaking::badCountMachineFiles()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    addStocktaking(QStringLiteral("202607010001"), {{"A100", "Z01", "C01", 5, 0}, {"A100", "Z02", "C02", 2, 0}});
    auto *counting = qobject_cast<TfrmKCPDD *>(app.openForm(QStringLiteral("frmKCPDD")));
    QVERIFY(counting);
    QTemporaryDir files;
    // The lines as addStocktaking stored them. Every case that takes nothing must leave exactly
    // these.
    const QStringList untouched{"A100/Z01/C01=5:0", "A100/Z02/C02=2:0"};
    const auto refusedLines = [](int count) -> QString {
        return QStringLiteral("文件“%1”中有") + QString::number(count) + QStringLiteral("行数据有错，没有导入，已列在窗口下方；其余的数据已经导入。");
    };
    const QString allowed = QStringLiteral("应为0到9999999999.99之间、最多2位小数的数");
    // The length 16 keeps the embedded NUL bytes; 3000 bytes of 0x01 follow. This is the binary
    // case.
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    png += QByteArray(3000, '\x01');
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList messages; // %1: the file
        QStringList lines;
        QStringList listed;   // Memo1 after its heading
    };
    const QList<Case> cases{
        {"values beyond the column", "1,6900001,3\n2,6900002,-5\n3,6900002,99999999999999\n4,6900002,922337203685477.5807\n5,6900003,２\n",
         {refusedLines(3)},
         {"A100/Z01/C01=5:3", "A100/Z02/C02=2:0", "A100/Z02/C01=0:2"},
         {"第2行  条码：6900002  数量：-5  原因：数量不能为负数，" + allowed,
          "第3行  条码：6900002  数量：99999999999999  原因：数量超出范围，" + allowed,
          "第4行  条码：6900002  数量：922337203685477.5807  原因：数量超出范围，" + allowed}},
        {"utf-16 with a mark", utf16le(QStringLiteral("机1,6900002,4\r\n")), {}, {"A100/Z01/C01=5:0", "A100/Z02/C02=2:4"}, {}},
        {"gbk", gbk(QStringLiteral("盘点机甲,6900001,1\r\n")), {}, {"A100/Z01/C01=5:1", "A100/Z02/C02=2:0"}, {}},
        {"binary", png,
         {"文件“%1”不是盘点机导出的文本文件（其中有二进制数据），没有导入。\n"
          "请选择盘点机导出的文本文件：每行为“序号,条码,数量”，编码为UTF-8、UTF-16或GBK。"},
         untouched, {}},
        {"a line of 10 MB", "1,6900001,2\n2," + QByteArray(10 * 1024 * 1024, '7') + "\n",
         {refusedLines(1)},
         {"A100/Z01/C01=5:2", "A100/Z02/C02=2:0"},
         {"第2行  内容：2,7777777777777777777777777777…  原因：这一行太长（超过1024个字节），不是盘点机的数据"}},
        {"empty", "", {"文件“%1”中没有盘点数据，没有导入。"}, untouched, {}},
    };
    // Each case starts a new edit and ends with btnCancel. Every case begins from the untouched
    // lines.
    for (const Case &c : cases) {
        // The case name becomes the file name, so it appears in the messages through the path,
        // which englishIn strips.
        const QString path = writeFile(files, QString::fromUtf8(c.name) + QStringLiteral(".txt"), c.bytes);
        QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnEdit")));
        app.messages().clear();
        importThroughDialog(app, counting, "BtmImp", path);
        QStringList expected;
        for (const QString &message : c.messages)
            expected << message.arg(QDir::toNativeSeparators(path));
        QVERIFY2(app.messages().texts() == expected, qPrintable(QString::fromUtf8(c.name) + ": " + app.messages().texts().join('|')));
        // No English may reach the user apart from the path and the names of file kinds.
        QVERIFY2(englishIn(app.messages().texts().join('\n'), path).isEmpty(), c.name);
        QVERIFY2(countLines(counting) == c.lines, qPrintable(QString::fromUtf8(c.name) + ": " + countLines(counting).join(' ')));
        QCOMPARE(counting->Memo1->isHidden(), c.listed.isEmpty());
        if (!c.listed.isEmpty())
            QCOMPARE(counting->Memo1->toPlainText().split('\n').mid(1), c.listed);
        // What the import counted is thrown away again.
        if (counting->documentChanged())
            app.messages().answer(forms::Answer::Yes);
        QVERIFY(AppFixture::clickButton(counting, QStringLiteral("btnCancel")));
        QVERIFY(!counting->MastData->isEditing());
    }

    // A file of many faulty lines lists the first ones and counts the rest.
    QByteArray faulty;
    // ListedRefusals + 50 lines, each with the quantity "x".
    for (int i = 1; i <= TfrmKCPDD::ListedRefusals + 50; ++i)
        faulty += QByteArray::number(i) + ",6900001,x\n";
    const QString many = writeFile(files, "many.txt", faulty);
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnEdit")));
    app.messages().clear();
    importThroughDialog(app, counting, "BtmImp", many);
    QCOMPARE(app.messages().texts(), QStringList{refusedLines(TfrmKCPDD::ListedRefusals + 50).arg(QDir::toNativeSeparators(many))});
    const QStringList listed = counting->Memo1->toPlainText().split('\n');
    // Heading, ListedRefusals listed lines and one trailer: ListedRefusals + 2.
    QCOMPARE(listed.size(), TfrmKCPDD::ListedRefusals + 2);
    // Lines are numbered from 1, so index ListedRefusals of the split holds the last listed line,
    // line ListedRefusals.
    QVERIFY(listed.at(TfrmKCPDD::ListedRefusals).startsWith(QStringLiteral("第%1行  条码：6900001  数量：x").arg(TfrmKCPDD::ListedRefusals)));
    QCOMPARE(listed.last(), QStringLiteral("……另有50行有错，没有列出。"));
    // Every line was faulty, so the document is unchanged.
    QCOMPARE(countLines(counting), untouched);
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("btnCancel")));

    // Saved, the good values are stored and nothing beyond the column.
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnEdit")));
    // The first case's file is still in the folder. Saving its import stores 3 and the new line's
    // 2, and nothing of the refused values.
    importThroughDialog(app, counting, "BtmImp", files.filePath(QStringLiteral("values beyond the column.txt")));
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnSave")));
    QVERIFY(!counting->MastData->isEditing());
    QCOMPARE(storedCountLines(QStringLiteral("202607010001")),
             (QStringList{"1 A100/Z01/C01=5:3", "2 A100/Z02/C02=2:0", "3 A100/Z02/C01=0:2"}));
}

// Spreadsheets picked in the count window that cannot be read: a Chinese
// message naming the file and the problem, and the lines as they were.
// Counts the column cannot keep are listed, the others taken.
void TestStocktaking::badCountSheets()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    addStocktaking(QStringLiteral("202607010001"), {{"A100", "Z01", "C01", 5, 0}, {"A100", "Z02", "C02", 2, 0}});
    auto *counting = qobject_cast<TfrmKCPDD *>(app.openForm(QStringLiteral("frmKCPDD")));
    QVERIFY(counting);
    QTemporaryDir files;
    const QStringList untouched{"A100/Z01/C01=5:0", "A100/Z02/C02=2:0"};

    // A good workbook to spoil.
    const QString good = files.filePath(QStringLiteral("good.xlsx"));
    {
        // Captions in row 0, then one row for 红/S with the count 3 as a numeric cell.
        sheet::SheetWriter writer(good);
        const QStringList captions{"货号", "品名规格", "颜色", "尺码", "单位", "盘点数量"};
        for (int c = 0; c < captions.size(); ++c)
            writer.writeText(0, c, captions[c]);
        const QStringList row{"A100", "衬衫", "红", "S", "件"};
        for (int c = 0; c < row.size(); ++c)
            writer.writeText(1, c, row[c]);
        writer.writeNumber(1, 5, 3);
        writer.save();
    }
    QByteArray workbook;
    {
        QFile file(good);
        QVERIFY(file.open(QIODevice::ReadOnly));
        workbook = file.readAll();
    }
    // The directory claims a sheet of 4 GB.
    QByteArray claiming = workbook;
    // Visits every record that starts with the signature PK\x01\x02, a ZIP central directory
    // entry. indexOf gives −1 after the last one, which ends the loop.
    for (qsizetype at = claiming.indexOf("PK\x01\x02"); at >= 0; at = claiming.indexOf("PK\x01\x02", at + 4)) {
        // The entry's file name starts at offset 46. For sheet1.xml, the four size bytes at
        // offsets 24 to 27 are each set to 0xFF.
        if (claiming.mid(at + 46, 24) == "xl/worksheets/sheet1.xml") {
            claiming[at + 24] = claiming[at + 25] = claiming[at + 26] = claiming[at + 27] = char(0xFF);
        }
    }
    // At least one entry matched and was changed.
    QVERIFY(claiming != workbook);
    // What an encrypted workbook begins with: a compound file holding the
    // stream EncryptedPackage instead of the package.
    QByteArray encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    encrypted += QByteArray(504, '\0');
    for (const char c : QByteArrayLiteral("EncryptedPackage"))
        encrypted.append(c).append('\0');
    encrypted += QByteArray(1024, '\0');
    // A workbook saved without any cells.
    const QString emptySheet = files.filePath(QStringLiteral("empty.xlsx"));
    {
        sheet::SheetWriter writer(emptySheet);
        writer.save();
    }
    // A workbook with the caption row only.
    const QString captionsOnly = files.filePath(QStringLiteral("captions.xlsx"));
    {
        sheet::SheetWriter writer(captionsOnly);
        const QStringList captions{"货号", "品名规格", "颜色", "尺码", "单位", "盘点数量"};
        for (int c = 0; c < captions.size(); ++c)
            writer.writeText(0, c, captions[c]);
        writer.save();
    }
    QByteArray oldXls;
    {
        // The .xls cases are cut or altered copies of count.xls.
        QFile file(QFINDTESTDATA("data/count.xls"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        oldXls = file.readAll();
    }

    const QString failed = QStringLiteral("打开Excel文件失败！\n文件“%1”：");
    // Starts with "。\n". The empty-sheet case drops those two characters with mid(2), because its
    // own message already ends with a line break.
    const QString allowed = QStringLiteral("。\n可以导入的文件：Excel工作簿（.xlsx、.xls）或逗号分隔的文本文件（.csv），"
                                           "第一个工作表的第一行为货号、品名规格、颜色、尺码、单位和盘点数量。");
    const QString damaged = QStringLiteral("文件已损坏或不完整，无法读取；请在Excel中打开它，另存后再导入");
    struct Case {
        QString name;   // a file in the folder, written from bytes unless it exists
        QByteArray bytes;
        QString message; // %1: the file
    };
    const QList<Case> cases{
        {"damaged.xlsx", workbook.left(workbook.size() / 2), failed + damaged + allowed},
        {"claims 4 GB.xlsx", claiming, failed + QStringLiteral("文件太大（超过200 MB），不是能导入的工作表") + allowed},
        {"password.xlsx", encrypted, failed + QStringLiteral("文件设有打开密码（已加密），不能读取；请在Excel中取消密码后另存，再导入") + allowed},
        {"web page.xls", QString("<html><body><table><tr><td>货号</td></tr></table></body></html>").toUtf8(),
         failed + QStringLiteral("文件其实是网页（HTML），只是扩展名为.xls，不是Excel工作簿；"
                                 "请在Excel中打开它，另存为“Excel工作簿(*.xlsx)”后再导入") + allowed},
        {"xml sheet.xls",
         "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"></Workbook>",
         failed + QStringLiteral("文件是“XML电子表格2003”格式，不能读取；请在Excel中打开它，另存为“Excel工作簿(*.xlsx)”后再导入") + allowed},
        {"cut.xls", oldXls.left(oldXls.size() / 2), failed + QStringLiteral("文件已损坏，或者不是能读取的.xls工作簿") + allowed},
        // One byte on which the .xls library reads beyond its buffers and crashes.
        {"one byte damaged.xls", QByteArray(oldXls).replace(1770, 1, "\x91"),
         failed + QStringLiteral("文件已损坏，或者不是能读取的.xls工作簿") + allowed},
        {"noise.xlsx", QByteArray(2048, '\0') + QByteArray(2048, '\xA5'), failed + QStringLiteral("文件已损坏，或者不是Excel工作簿") + allowed},
        {"nothing.xls", "", failed + QStringLiteral("文件是空的（0字节）") + allowed},
        {"empty.xlsx", {}, QStringLiteral("打开Excel文件工作表失败！\n文件“%1”的第一个工作表是空的，没有导入。\n") + allowed.mid(2)},
        {"captions.xlsx", {}, QStringLiteral("文件“%1”的工作表中只有标题行，没有盘点数据，没有导入。")},
    };
    // empty.xlsx and captions.xlsx already exist, so their empty bytes are never written. Every
    // other case writes its bytes first.
    for (const Case &c : cases) {
        const QString path = files.filePath(c.name);
        if (!QFile::exists(path))
            writeFile(files, c.name, c.bytes);
        QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnEdit")));
        app.messages().clear();
        importThroughDialog(app, counting, "cxButton1", path);
        QVERIFY2(app.messages().texts() == QStringList{c.message.arg(QDir::toNativeSeparators(path))},
                 qPrintable(c.name + ": " + app.messages().texts().join('|')));
        QVERIFY2(englishIn(app.messages().texts().join('\n'), path).isEmpty(), qPrintable(c.name));
        // Every case leaves the lines as they were and Memo1 hidden.
        QCOMPARE(countLines(counting), untouched);
        QVERIFY(counting->Memo1->isHidden());
        QVERIFY(AppFixture::clickButton(counting, QStringLiteral("btnCancel")));
    }

    // Counts beyond the column are listed with the reason; the save writes the rest.
    const QString csv = writeFile(files, "counts.csv",
                                  gbk(QStringLiteral("货号,品名规格,颜色,尺码,单位,盘点数量\n"
                                                     "A100,衬衫,红,S,件,-5\nA100,衬衫,蓝,M,件,99999999999\n"
                                                     "A100,衬衫,蓝,M,件,1.005\nA100,衬衫,红,S,件,４\n")));
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnEdit")));
    app.messages().clear();
    importThroughDialog(app, counting, "cxButton1", csv);
    // Success is reported even though rows were listed.
    QCOMPARE(app.messages().texts(), QStringList{"已成功导入数据！"});
    const QString column = QStringLiteral("应为0到9999999999.99之间、最多2位小数的数");
    QCOMPARE(counting->Memo1->toPlainText().split('\n'),
             (QStringList{"以下商品导入时没有找到对应的盘点单数据！",
                          "盘点数量有错  货号：A100 品名规格：衬衫 颜色：红 尺码：S 单位：件 数量为：-5  原因：数量不能为负数，" + column,
                          "盘点数量有错  货号：A100 品名规格：衬衫 颜色：蓝 尺码：M 单位：件 数量为：99999999999  原因：数量超出范围，" + column,
                          "盘点数量有错  货号：A100 品名规格：衬衫 颜色：蓝 尺码：M 单位：件 数量为：1.005  原因：数量的小数位数太多，" + column}));
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnSave")));
    QCOMPARE(storedCountLines(QStringLiteral("202607010001")), (QStringList{"1 A100/Z01/C01=5:4", "2 A100/Z02/C02=2:0"}));
}

// A long counting-machine file shows its progress and can be cancelled;
// cancelled, it leaves the lines and the failures file as they were.
// (Memory and time of a file of a million lines: bench_stocktaking.)
void TestStocktaking::longCountMachineFile()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    addStocktaking(QStringLiteral("202607010001"), {{"A100", "Z01", "C01", 5, 0}, {"A100", "Z02", "C02", 2, 0}});
    auto *counting = qobject_cast<TfrmKCPDD *>(app.openForm(QStringLiteral("frmKCPDD")));
    QVERIFY(counting);
    QTemporaryDir files;
    QByteArray bytes;
    int lines = 0;
    while (bytes.size() <= TfrmKCPDD::ProgressWindowBytes * 3 / 2) {
        ++lines;
        bytes += QByteArray::number(lines) + (lines % 20000 == 0 ? ",UNKNOWN," : lines % 2 ? ",6900001," : ",6900002,")
                 + QByteArray::number(lines % 7) + "\r\n";
    }
    const QString path = writeFile(files, "long.txt", bytes);
    // Removed first, so the cancelled import can be shown to leave no failures file.
    QFile::remove(TfrmKCPDD::FailedLinesFile());

    // Cancelled once the reading is under way.
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnEdit")));
    app.messages().clear();
    int cancelledAt = -1;
    // A zero-interval timer fires whenever the event loop runs during the import. It clicks the
    // progress window's cancel button once the value has risen above 0.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, counting, [&] {
        auto *progress = counting->findChild<QProgressDialog *>(QStringLiteral("ImportProgress"));
        if (!progress || progress->value() <= 0)
            return;
        cancelledAt = progress->value();
        watch.stop();
        auto *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    watch.start();
    counting->ImportCountMachineFile(path);
    watch.stop();
    // Cancelled above 0 and below 1000, the end of the scale, so the reading was under way.
    QVERIFY(cancelledAt > 0 && cancelledAt < 1000);
    QCOMPARE(app.messages().texts(),
             QStringList{QStringLiteral("已取消导入文件“%1”，盘点单没有改动。").arg(QDir::toNativeSeparators(path))});
    QCOMPARE(countLines(counting), (QStringList{"A100/Z01/C01=5:0", "A100/Z02/C02=2:0"}));
    QVERIFY(!QFile::exists(TfrmKCPDD::FailedLinesFile()));
    // The progress window is gone once the import returns.
    QVERIFY(!counting->findChild<QProgressDialog *>());

    // Read to the end, the progress rising on the way.
    QList<int> shown; // while reading: thousandths of the file
    // Values are kept only while the bar runs on the 0–1000 scale.
    QObject::connect(counting->ProgressBar1, &QProgressBar::valueChanged, counting, [&](int value) {
        if (counting->ProgressBar1->maximum() == 1000 && value > 0)
            shown << value;
    });
    app.messages().clear();
    counting->ImportCountMachineFile(path);
    // At least three rising values, the first below the end.
    QVERIFY2(shown.size() >= 3 && shown.first() < 1000 && std::is_sorted(shown.cbegin(), shown.cend()),
             qPrintable(QString::number(shown.size())));
    // One unknown barcode per 20000 lines, e.g. 2 for a file of 40001 lines.
    const int unknown = lines / 20000;
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("有%1个条码在库存中不存在，没有导入，已记录在文件%2中。")
                                                     .arg(unknown)
                                                     .arg(QDir::toNativeSeparators(TfrmKCPDD::FailedLinesFile()))});
    // The last line of each barcode stands.
    const int last1 = lines % 2 ? lines : lines - 1;
    int last2 = lines % 2 ? lines - 1 : lines;
    while (last2 % 20000 == 0)
        last2 -= 2;
    QCOMPARE(countLines(counting),
             (QStringList{QStringLiteral("A100/Z01/C01=5:%1").arg(last1 % 7), QStringLiteral("A100/Z02/C02=2:%1").arg(last2 % 7)}));
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnSave")));
    QCOMPARE(storedCountLines(QStringLiteral("202607010001")),
             (QStringList{QStringLiteral("1 A100/Z01/C01=5:%1").arg(last1 % 7), QStringLiteral("2 A100/Z02/C02=2:%1").arg(last2 % 7)}));
}

// A count of a few hundred lines, written and turned into an adjustment
// set-based: the stored lines are what the file says line by line, and the
// adjustment's lines are those the line-by-line generation gives (worked
// out here from the stored lines): unknown barcodes, two lines of one
// stock key, a line without book quantity, a product missing from the
// archive, costs and amounts whose halves go to the even cent. An import
// cancelled with the document writes nothing.
void TestStocktaking::countOfManyLinesSavedAndGenerated()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    const QString number = QStringLiteral("202607010001");
    // Here C300 has cbj 2.345, which rounds half to even to 2.34.
    exec("insert into cpda (item,pm,dwdh,cbj,flag) values ('C300','围巾','001',2.345,1)");
    QStringList rows;
    // 150 stock rows C300/S001…S150/C01, with cksl i and barcode T001…T150. arg(i, 3, 10, '0')
    // pads the number to three digits.
    for (int i = 1; i <= 150; ++i)
        rows << QStringLiteral("('01','C300','S%1','C01',%2,%2,'T%1')").arg(i, 3, 10, QLatin1Char('0')).arg(i);
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values " + rows.join(u','));
    exec(QStringLiteral("insert into pdzbzb (pddh,ckdh,djrq,checkflag,bz) values ('%1','01','2026-07-01 00:00:00','1','')").arg(number));
    rows.clear();
    for (int i = 1; i <= 150; ++i)
        rows << QStringLiteral("('%1',%2,'C300','S%3','C01',%2,0)").arg(number).arg(i).arg(i, 3, 10, QLatin1Char('0'));
    rows << QStringLiteral("('%1',151,'A100','Z01','C01',5,0)").arg(number) << QStringLiteral("('%1',152,'A100','Z01','C01',5,0)").arg(number)
         << QStringLiteral("('%1',153,'ZZ9','999','999',1,0)").arg(number) << QStringLiteral("('%1',154,'B200','999','999',NULL,NULL)").arg(number);
    exec("insert into pdzbcb (pddh,xh,item,cmdh,ysdh,kcsl,pdsl) values " + rows.join(u','));
    // The stored lines before any import, compared again after the cancelled one.
    const QStringList before = storedCountLines(number);

    // Every third line counted right, every third one short, the others a
    // quarter over; barcodes no stock row carries; the duplicated key; a
    // line without book quantity; a barcode only the other warehouse has.
    const auto counted = [](int i) {
        // i % 3 == 0 gives i, 1 gives i − 1, and 2 gives i + 0.25. For example 1 → 0, 2 → 2.25, 3
        // → 3.
        return (i % 3 == 0 ? db::Decimal(i) : i % 3 == 1 ? db::Decimal(i - 1) : db::Decimal(i) + db::Decimal(1) / db::Decimal(4)).toString();
    };
    QByteArray file;
    for (int i = 1; i <= 150; ++i)
        file += QStringLiteral("1,T%1,%2\r\n")
                    .arg(i, 3, 10, QLatin1Char('0'))
                    .arg(counted(i))
                    .toUtf8();
    // Two unknown barcodes, 6900001 for the duplicated key, B200's barcode for the line without
    // book, and 6900003, which only warehouse 02 holds.
    file += "1,UNKNOWN1,3\r\n1,6900001,4\r\n1,B200TM,2\r\n1,6900003,1\r\n1,UNKNOWN2,5\r\n";
    QTemporaryDir files;
    const QString path = writeFile(files, "pd.txt", file);
    auto *counting = qobject_cast<TfrmKCPDD *>(app.openForm(QStringLiteral("frmKCPDD")));
    QVERIFY(counting);
    QVERIFY(counting->MastData->locate("pddh", number));

    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnEdit")));
    counting->ImportCountMachineFile(path);
    // The 154 stored lines plus one added for 6900003.
    QCOMPARE(counting->Detaildata->recordCount(), 155);
    app.messages().answer(forms::Answer::Yes); // 放弃修改
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("btnCancel")));
    QVERIFY(!counting->MastData->isEditing());
    // btnCancel discarded the import: the stored lines equal the snapshot and no 155th row exists.
    QCOMPARE(storedCountLines(number), before);
    QCOMPARE(count("select count(*) from pdzbcb"), 154);

    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnEdit")));
    app.messages().clear();
    counting->ImportCountMachineFile(path);
    QCOMPARE(app.messages().texts().size(), 1);
    // Two barcodes, UNKNOWN1 and UNKNOWN2, were not found.
    QVERIFY2(app.messages().texts().constFirst().startsWith(QStringLiteral("有2个条码在库存中不存在")), qPrintable(app.messages().texts().constFirst()));
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnSave")));
    QVERIFY(!counting->MastData->isEditing());
    QStringList expected;
    for (int i = 1; i <= 150; ++i)
        expected << QStringLiteral("%1 C300/S%2/C01=%1:%3")
                        .arg(i)
                        .arg(i, 3, 10, QLatin1Char('0'))
                        .arg(counted(i));
    // The file's count goes to one line of the duplicated key.
    expected << "151 A100/Z01/C01=5:0" << "152 A100/Z01/C01=5:4" << "153 ZZ9/999/999=1:0" << "154 B200/999/999=0:2"
             << "155 A100/Z02/C01=0:1";
    QCOMPARE(storedCountLines(number), expected);
    QCOMPARE(queryText(QStringLiteral("select count(*) from pdzbcb where pddh='%1' and kcsl is null").arg(number)), QStringLiteral("1"));

    // The adjustment line by line, as generated one line at a time: every
    // line that differs, numbered in line order, cost and amount in cents.
    QStringList oracle;
    {
        // A left join, so ZZ9, missing from cpda, still gives a row for its line.
        const auto lines = OpenSql(QStringLiteral("select D.xh,D.item,D.cmdh,D.ysdh,D.kcsl,D.pdsl,C.cbj from pdzbcb D "
                                                  "left outer join cpda C on C.item=D.item where D.pddh=:n order by D.xh"),
                                   {{QStringLiteral("n"), number}});
        int xh = 0;
        for (lines->first(); !lines->eof(); lines->next()) {
            const db::Decimal kcsl = lines->field(4)->asDecimal();
            const db::Decimal pdsl = lines->field(5)->asDecimal();
            // Equal lines are skipped, and xh counts only the differing ones, so adjustment
            // numbers run on without gaps.
            if (kcsl == pdsl)
                continue;
            const db::Decimal cbj = lines->field(6)->asDecimal().roundTo(2);
            const db::Decimal sl = pdsl - kcsl;
            oracle << QStringLiteral("%1 %2/%3/%4 %5=%6-%7 %8 %9 | 盘点单号：%10 序号：%11 ")
                          .arg(++xh)
                          .arg(lines->field(1)->asString(), lines->field(2)->asString(), lines->field(3)->asString(), sl.toString(),
                               pdsl.toString(), kcsl.toString(), cbj.toString(), (sl * cbj).roundTo(2).toString(), number)
                          .arg(lines->field(0)->asString());
        }
    }
    QCOMPARE(oracle.size(), 100 + 5);
    QVERIFY(oracle.contains(QStringLiteral("2 C300/S002/C01 0.25=2.25-2 2.34 0.58 | 盘点单号：%1 序号：2 ").arg(number)));
    app.messages().clear();
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(counting, QStringLiteral("BtnExceport")));
    // The adjustment's number is found by AdjustmentOfStocktaking; the second message must name
    // it.
    const QString adjustment = AdjustmentOfStocktaking(SharedConnection(), number);
    QCOMPARE(app.messages().texts().value(1), QStringLiteral("已经成功生成了调整数据，请到调整单中查看单:%1数据。").arg(adjustment));
    QCOMPARE(adjustmentLines(adjustment), oracle);
    QVERIFY(noDiscrepancies());
}

// Builds main for TestStocktaking. The moc include below supplies the Q_OBJECT code, since the
// class is declared in this .cpp.
QTEST_MAIN(TestStocktaking)
#include "tst_stocktaking.moc"
