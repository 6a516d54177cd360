/*
 * Builds the stocktaking count window on StocktakingForm. The constructor adds a barcode box, four
 * action buttons and a hidden problem memo. Counts come from scans, picked products,
 * counting-machine text files and spreadsheets. Each of these finds the line by item, size and
 * colour, or appends one, then sets pdsl and posts it. ExportCountSheet writes the visible grid
 * columns, without kcsl and yksl, to an xlsx file. GenerateAdjustmentClick checks its
 * preconditions and hands the work to GenerateAdjustment. UpdateButtons ties the two imports to
 * master editing and the other two buttons to BtnAppend.
 */
#include "ufrmkcpdd.h"
#include "common/dbhelpers.h"
#include "common/exportgrid.h"
#include "common/programfolder.h"
#include "common/runtime.h"
#include "documents/stocktaking.h"
#include "framework/documentparts.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/filechooser.h"
#include "platform/forms/messages.h"
#include "platform/sheet/sheetfiles.h"
#include "platform/sheet/tableexport.h"
#include "platform/widgets/dbgrid.h"
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace vestra {

TfrmKCPDD::TfrmKCPDD(QWidget *parent) : StocktakingForm(QStringLiteral("frmKCPDD"), true, parent)
{
    setWindowTitle(QStringLiteral("盘点单"));
    cxDBTextEdit3 = header().barcodeBox(QStringLiteral("cxDBTextEdit3"));
    new BarcodeBox(this, cxDBTextEdit3);
    header().place(QStringLiteral("Label5"), cxDBTextEdit3, 1, 4, 1, Qt::AlignTop)->setText(QStringLiteral("条码"));

    BtnExceport = addActionButton(QStringLiteral("BtnExceport"), QStringLiteral("生成调整单"));
    btnExcel = addActionButton(QStringLiteral("btnExcel"), QStringLiteral("生成盘点清单"));
    BtmImp = addActionButton(QStringLiteral("BtmImp"), QStringLiteral("导入盘点机数据"));
    cxButton1 = addActionButton(QStringLiteral("cxButton1"), QStringLiteral("导入Excel中的盘点数据"));
    connect(BtnExceport, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { GenerateAdjustmentClick(); }); });
    connect(btnExcel, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { ExportCountSheet(); }); });
    connect(BtmImp, &QPushButton::clicked, this, [this] {
        forms::runGuarded([this] {
            const QString path = forms::chooseFileToOpen(this, QStringLiteral("导入盘点机数据"),
                                                         {QStringLiteral("盘点机数据 (*.txt *.Txt)"), QStringLiteral("所有文件 (*)")});
            // An empty path means the file dialog was cancelled, so nothing is imported.
            if (!path.isEmpty())
                ImportCountMachineFile(path);
        });
    });
    connect(cxButton1, &QPushButton::clicked, this, [this] {
        forms::runGuarded([this] {
            const QString path = forms::chooseFileToOpen(this, QStringLiteral("导入Excel中的盘点数据"),
                                                         {QStringLiteral("盘点数据 (*.xlsx *.xls *.csv)"), QStringLiteral("所有文件 (*)")});
            if (!path.isEmpty())
                ImportCountSheet(path);
        });
    });

    Memo1 = new QPlainTextEdit(contentArea());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("导入时没有找到的商品"));
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(110);
    Memo1->hide();
    // Memo1 goes just above ProgressBar1, and only when the content layout is a QVBoxLayout.
    // Otherwise it stays an unplaced child of the content area.
    if (auto *layout = qobject_cast<QVBoxLayout *>(contentArea()->layout()))
        layout->insertWidget(layout->indexOf(ProgressBar1), Memo1);

    // A new line starts with no book quantity.
    Detaildata->onNewRecord.connect(this, [this](db::DataSet &) {
        setLineField(lineField("kcsl"), db::Decimal().toVariant());
    });
}

QString TfrmKCPDD::FailedLinesFile()
{
    // Both file paths come from programDataFilePath with a fixed file name, so each import or
    // export reuses the same file.
    return programDataFilePath(QStringLiteral("最新导入盘点数据失败的数据.txt"));
}

QString TfrmKCPDD::CountSheetFile()
{
    return programDataFilePath(QStringLiteral("盘点清单.xlsx"));
}

void TfrmKCPDD::UpdateButtons(QObject *sender)
{
    StocktakingForm::UpdateButtons(sender);
    const bool editing = MastData->isActive() && MastData->isEditing();
    // The button members start as nullptr, so a call made before the constructor has created a
    // button skips that button.
    if (BtnExceport)
        BtnExceport->setEnabled(BtnAppend->isEnabled());
    if (btnExcel)
        btnExcel->setEnabled(BtnAppend->isEnabled());
    if (BtmImp)
        BtmImp->setEnabled(editing);
    if (cxButton1)
        cxButton1->setEnabled(editing);
}

// --- Lines -------------------------------------------------------------------

void TfrmKCPDD::editLineOf(const QString &item, const QString &cmdh, const QString &ysdh)
{
    // Only a newly appended line gets the key values. A line that was found keeps its own codes
    // and stays in editing.
    locateOrAppendLine(item, cmdh, ysdh);
    if (Detaildata->state() == db::DataSetState::Insert) {
        lineField("item")->setAsString(item);
        setLineField(lineField("cmdh"), cmdh);
        setLineField(lineField("ysdh"), ysdh);
    }
}

bool TfrmKCPDD::BarcodeEntry(const QString &barcode)
{
    // A blank scan counts as handled and changes nothing. A scan while the lines cannot be edited
    // returns false.
    const QString code = barcode.trimmed();
    if (code.isEmpty())
        return true;
    if (!linesEditable())
        return false;
    // Stock rows of every warehouse: goods found where the books do not expect them.
    const auto rows = OpenSql(QStringLiteral("select * from cpkc where tm=:tm"), {{QStringLiteral("tm"), code}});
    if (rows->isEmpty()) {
        const QString warehouse = MastData->fieldByName(QStringLiteral("ckdh"))->asString().trimmed();
        const QString name = DMLookup ? TDMLookup::NameOfCode(DMLookup->ADOCK, warehouse) : QString();
        ShowInfo(QStringLiteral("%1在仓库%2中不存在！").arg(code, name.isEmpty() ? warehouse : name));
        return false;
    }
    // When one barcode has several stock rows, the key of the first row is used.
    rows->first();
    editLineOf(rows->fieldByName(QStringLiteral("item"))->asString().trimmed(),
               CodeOrPlaceholder(rows->fieldByName(QStringLiteral("cmdh"))->asString()),
               CodeOrPlaceholder(rows->fieldByName(QStringLiteral("ysdh"))->asString()));
    db::Field *counted = lineField("pdsl");
    // A null pdsl counts as 0, so the first scan of a new line gives 1, and a line at 4 goes to 5.
    counted->setAsDecimal((counted->isNull() ? db::Decimal() : counted->asDecimal()) + db::Decimal(1));
    Detaildata->post();
    return true;
}

void TfrmKCPDD::AddPickedLines()
{
    db::DataSet *picked = PickResult;
    // Nothing happens unless the pick was confirmed and returned rows.
    if (!PickConfirmed || !picked || !picked->isActive() || picked->isEmpty())
        return;
    for (picked->first(); !picked->eof(); picked->next()) {
        editLineOf(picked->fieldByName(QStringLiteral("item"))->asString().trimmed(),
                   CodeOrPlaceholder(picked->fieldByName(QStringLiteral("cmdh"))->asString()),
                   CodeOrPlaceholder(picked->fieldByName(QStringLiteral("ysdh"))->asString()));
        const db::Field *quantity = picked->findField(QStringLiteral("selqty"));
        // A missing or null selqty sets 0. The picked quantity replaces the count of an existing
        // line; it is not added to it.
        lineField("pdsl")->setAsDecimal(quantity && !quantity->isNull() ? quantity->asDecimal() : db::Decimal());
        Detaildata->post();
    }
}

// --- Counting machine ----------------------------------------------------------

void TfrmKCPDD::ImportCountMachineFile(const QString &path)
{
    if (!linesEditable())
        return;
    const QString shownPath = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowInfo(QStringLiteral("无法打开文件“%1”，请检查文件是否存在、是否允许读取。").arg(shownPath));
        return;
    }
    // The reader parses quantities with the column definition taken from the connection. A file it
    // does not take for text is refused before anything changes.
    CountMachineReader reader(file, CountedQuantityColumn(SharedConnection()));
    if (!reader.isText()) {
        ShowInfo(QStringLiteral("文件“%1”不是盘点机导出的文本文件（其中有二进制数据），没有导入。\n"
                                "请选择盘点机导出的文本文件：每行为“序号,条码,数量”，编码为UTF-8、UTF-16或GBK。")
                     .arg(shownPath));
        return;
    }

    // Files that take a while show a window with progress and 取消.
    std::unique_ptr<QProgressDialog> progress;
    // Files up to ProgressWindowBytes (1 MiB) only step the window's own progress bar.
    if (file.size() > ProgressWindowBytes) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("正在读取盘点机数据：%1").arg(shownPath),
                                                     QStringLiteral("取消"), 0, 1000, this);
        progress->setObjectName(QStringLiteral("ImportProgress"));
        progress->setWindowTitle(QStringLiteral("导入盘点机数据"));
        // Because auto close and auto reset are off, the dialog stays open after reading until
        // progress.reset() closes it.
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(0);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setValue(0);
    }
    // The guard calls resetProgress on every way out, including a thrown exception.
    const auto done = qScopeGuard([this] { resetProgress(); });
    const QString warehouse = MastData->fieldByName(QStringLiteral("ckdh"))->asString().trimmed();
    // The whole file is read before any line changes. The callback gets per-mille progress from 0
    // to 1000 and returns false to stop when 取消 was pressed; with no window it always goes on. The
    // value is capped at 999 so the bar is not full while the lines are still being written.
    CountMachineImport read = ReadCountMachineImport(SharedConnection(), warehouse, reader, ListedRefusals, [&](int permille) {
        stepProgress(permille, 1000);
        if (!progress)
            return true;
        progress->setValue(qMin(permille, 999));
        return !progress->wasCanceled();
    });
    file.close();
    if (read.cancelled) {
        // The dialog is closed before the message, and the lines are untouched.
        progress.reset();
        ShowInfo(QStringLiteral("已取消导入文件“%1”，盘点单没有改动。").arg(shownPath));
        return;
    }
    if (progress) {
        progress->setLabelText(QStringLiteral("正在写入盘点单的明细……"));
        progress->setCancelButton(nullptr); // the lines change now, all of them
        progress->setValue(999);
    }

    // Unposted edits to the current line are dropped before the bulk writes.
    if (Detaildata->isEditing())
        Detaildata->cancel();
    db::Field *item = lineField("item");
    db::Field *sizeCode = lineField("cmdh");
    db::Field *colour = lineField("ysdh");
    db::Field *counted = lineField("pdsl");
    // Each line's row is looked up once by its stock key. When two lines share a key, the later
    // row is kept, because QHash::insert replaces the earlier one.
    QHash<QString, int> lineRows;
    for (int row = 0; row < Detaildata->recordCount(); ++row)
        lineRows.insert(CountedKey::of(Detaildata->value(row, item->index()).toString(),
                                       Detaildata->value(row, sizeCode->index()).toString(),
                                       Detaildata->value(row, colour->index()).toString()),
                        row);
    // BulkLines is true and controls are disabled only inside this block. The guard restores both
    // even if a post throws.
    BulkLines = true;
    Detaildata->disableControls();
    {
        const auto restore = qScopeGuard([this] {
            BulkLines = false;
            Detaildata->enableControls();
        });
        const int total = int(read.counts.size());
        for (int i = 0; i < total; ++i) {
            const CountedKey &count = read.counts.at(i);
            const QString &key = count.key;
            // A count for an existing key edits that line and replaces its pdsl. Otherwise a line
            // is appended with the count's item, size and colour.
            const auto existing = lineRows.constFind(key);
            if (existing != lineRows.constEnd()) {
                Detaildata->setCurrentRow(*existing);
                Detaildata->edit();
            } else {
                Detaildata->append();
                item->setAsString(count.item);
                setLineField(sizeCode, count.cmdh);
                setLineField(colour, count.ysdh);
            }
            counted->setAsDecimal(count.quantity);
            Detaildata->post();
            // The new line's row is remembered, so a later count with the same key edits that line
            // instead of appending a second one.
            if (existing == lineRows.constEnd())
                lineRows.insert(key, Detaildata->currentRow());
            // Progress advances every 500 counts and at the last one. For example, 1234 counts
            // step at 500, 1000 and 1234.
            if ((i + 1) % 500 == 0 || i + 1 == total)
                stepProgress(i + 1, total);
        }
    }
    progress.reset();

    Memo1->clear();
    // The memo is shown only when lines were refused, and cleared on every import.
    Memo1->setVisible(read.refusedTotal > 0);
    if (read.refusedTotal > 0) {
        Memo1->appendPlainText(QStringLiteral("以下盘点机数据有错，没有导入（文件“%1”）：").arg(shownPath));
        for (const RefusedCountLine &line : std::as_const(read.refused)) {
            // A whole-line refusal shows the raw content. Any other refusal shows the barcode and
            // the quantity.
            if (line.wholeLine)
                Memo1->appendPlainText(QStringLiteral("第%1行  内容：%2  原因：%3").arg(line.lineNo).arg(line.value, line.reason));
            else
                Memo1->appendPlainText(QStringLiteral("第%1行  条码：%2  数量：%3  原因：%4")
                                           .arg(line.lineNo)
                                           .arg(line.barcode, line.value, line.reason));
        }
        // Only the refusals kept in read.refused are listed; the rest are only counted. For
        // example, 230 refused with 200 kept adds "另有30行".
        if (read.refusedTotal > read.refused.size())
            Memo1->appendPlainText(QStringLiteral("……另有%1行有错，没有列出。").arg(read.refusedTotal - read.refused.size()));
        ShowInfo(QStringLiteral("文件“%1”中有%2行数据有错，没有导入，已列在窗口下方；其余的数据已经导入。")
                     .arg(shownPath)
                     .arg(read.refusedTotal));
    }
    // The "no data" message appears only when nothing was imported, refused or failed.
    if (read.counts.isEmpty() && read.refusedTotal == 0 && read.failedTotal == 0)
        ShowInfo(QStringLiteral("文件“%1”中没有盘点数据，没有导入。").arg(shownPath));
    if (read.failedTotal > 0) {
        // The failed-line buffer is rewound so the copy starts at its first byte.
        read.failedLines->seek(0);
        ReportFailedLines(*read.failedLines, read.failedTotal);
    }
}

void TfrmKCPDD::ReportFailedLines(QIODevice &failed, int count)
{
    // In GBK, as the counting machines write their own files and as the
    // shop's Windows tools read them.
    const QString path = FailedLinesFile();
    QFile log(path);
    // The bytes are appended unchanged in 64 KiB blocks. A failed open or a short write stops the
    // copy, and the user is told the file could not be written.
    bool written = log.open(QIODevice::WriteOnly | QIODevice::Append);
    while (written && !failed.atEnd()) {
        const QByteArray block = failed.read(64 * 1024);
        written = log.write(block) == block.size();
    }
    if (!written) {
        ShowInfo(QStringLiteral("有%1个条码在库存中不存在，没有导入；无法把它们写入文件%2。")
                     .arg(count)
                     .arg(QDir::toNativeSeparators(path)));
        return;
    }
    ShowInfo(QStringLiteral("有%1个条码在库存中不存在，没有导入，已记录在文件%2中。")
                 .arg(count)
                 .arg(QDir::toNativeSeparators(path)));
}

// --- Spreadsheet -------------------------------------------------------------

void TfrmKCPDD::ImportCountSheet(const QString &path)
{
    if (!linesEditable())
        return;
    const QString shownPath = QDir::toNativeSeparators(path);
    const QString allowed = QStringLiteral("可以导入的文件：Excel工作簿（.xlsx、.xls）或逗号分隔的文本文件（.csv），"
                                           "第一个工作表的第一行为货号、品名规格、颜色、尺码、单位和盘点数量。");
    sheet::SheetData data;
    try {
        // Read errors show the sheet library's message followed by the allowed formats.
        data = sheet::ReadFirstSheet(path);
    } catch (const sheet::SheetError &error) {
        ShowInfo(QStringLiteral("打开Excel文件失败！\n文件“%1”：%2。\n").arg(shownPath, error.message()) + allowed);
        return;
    }
    // The sheet counts as blank when every cell is invalid or whitespace, and also when it has no
    // rows at all.
    const bool blank = std::all_of(data.rows.cbegin(), data.rows.cend(), [](const QVariantList &row) {
        return std::all_of(row.cbegin(), row.cend(),
                           [](const QVariant &cell) { return !cell.isValid() || cell.toString().trimmed().isEmpty(); });
    });
    if (blank) {
        ShowInfo(QStringLiteral("打开Excel文件工作表失败！\n文件“%1”的第一个工作表是空的，没有导入。\n").arg(shownPath) + allowed);
        return;
    }
    // The count sheet this window prints carries the grid's captions.
    QHash<QString, QString> aliases;
    // The grid's display label of each field is mapped to the caption expected in the sheet's
    // header. A field that is missing or has no label adds no alias.
    for (const auto &[name, caption] : {std::pair{"item", "货号"}, {"pm", "品名规格"}, {"ysmc", "颜色"}, {"cmmc", "尺码"},
                                        {"dwmc", "单位"}, {"pdsl", "盘点数量"}}) {
        if (const db::Field *field = lineField(name); field && !field->displayLabel().isEmpty())
            aliases.insert(field->displayLabel(), QString::fromUtf8(caption));
    }
    QList<CountSheetRow> rows;
    try {
        // CountSheetRows throws a SheetError when the header row lacks a required column; that is
        // reported as a header problem.
        rows = CountSheetRows(data, aliases);
    } catch (const sheet::SheetError &error) {
        ShowInfo(QStringLiteral("打开Excel文件工作表失败！盘点数据的工作表第一行要有货号、品名规格、颜色、尺码、单位和盘点数量。\n"
                                "文件“%1”：%2")
                     .arg(shownPath, error.message()));
        return;
    }
    if (rows.isEmpty()) {
        ShowInfo(QStringLiteral("文件“%1”的工作表中只有标题行，没有盘点数据，没有导入。").arg(shownPath));
        return;
    }
    // Unposted edits to the current line are dropped before the rows are matched.
    if (Detaildata->isEditing())
        Detaildata->cancel();
    Memo1->clear();
    Memo1->show();
    // The memo is shown with its title right away and hidden again at the end if nothing was
    // listed.
    Memo1->appendPlainText(QStringLiteral("以下商品导入时没有找到对应的盘点单数据！"));

    // These indexes are in the same order as the wanted values below: item, name, colour, size,
    // unit.
    const QList<int> columns = {lineField("item")->index(), lineField("pm")->index(), lineField("ysmc")->index(),
                                lineField("cmmc")->index(), lineField("dwmc")->index()};
    db::Field *counted = lineField("pdsl");
    const QuantityColumn column = CountedQuantityColumn(SharedConnection());
    bool listed = false;
    Detaildata->disableControls();
    const auto done = qScopeGuard([this] {
        Detaildata->enableControls();
        resetProgress();
    });
    int count = 0;
    for (const CountSheetRow &row : std::as_const(rows)) {
        const QStringList wanted = {row.item, row.name, row.colour, row.size, row.unit};
        int match = -1;
        // The lines are scanned in order, and the first line whose five trimmed values each start
        // with the sheet's value, ignoring case, is the match. A sheet item "A1" matches a line
        // "a123", and an empty sheet cell matches any value.
        for (int line = 0; line < Detaildata->recordCount() && match < 0; ++line) {
            bool all = true;
            for (int i = 0; i < columns.size() && all; ++i)
                all = Detaildata->value(line, columns[i]).toString().trimmed().startsWith(wanted[i], Qt::CaseInsensitive);
            if (all)
                match = line;
        }
        const QString described = QStringLiteral("货号：") + row.item + QStringLiteral(" 品名规格：") + row.name
                                  + QStringLiteral(" 颜色：") + row.colour + QStringLiteral(" 尺码：") + row.size
                                  + QStringLiteral(" 单位：") + row.unit;
        // A row with no matching line, or with an empty quantity, is only listed, and the line
        // keeps its count.
        if (match >= 0 && !row.quantity.isEmpty()) {
            QString reason;
            // Quantities are parsed with the same column definition as the counting-machine
            // import. A failure gives no value and a reason.
            const std::optional<db::Decimal> quantity = ParseCountedQuantity(row.quantity, column, &reason);
            if (quantity) {
                Detaildata->setCurrentRow(match);
                Detaildata->edit();
                // The sheet's quantity replaces the line's pdsl; it is not added to it.
                counted->setAsDecimal(*quantity);
                Detaildata->post();
            } else {
                Memo1->appendPlainText(QStringLiteral("盘点数量有错  ") + described + QStringLiteral(" 数量为：") + row.quantity
                                       + QStringLiteral("  原因：") + reason);
                listed = true;
            }
        } else {
            Memo1->appendPlainText(described);
            listed = true;
        }
        // Progress advances every 200 rows and at the last row.
        if (++count % 200 == 0 || count == rows.size())
            stepProgress(count, int(rows.size()));
    }
    if (!listed)
        Memo1->hide();
    // The success message is shown even when some rows were listed in the memo.
    ShowInfo(QStringLiteral("已成功导入数据！"));
}

// --- Count sheet -------------------------------------------------------------

bool TfrmKCPDD::ExportCountSheet()
{
    const QString path = CountSheetFile();
    try {
        widgets::DBGrid *grid = DetailGridDBTableView1;
        QList<widgets::DBGridColumn *> shown;
        QStringList captions;
        for (widgets::DBGridColumn *column : grid->columns()) {
            const QString name = column->fieldName().toLower();
            // Hidden columns, the book quantity kcsl and the difference yksl are left out, so the
            // counters never see book figures. Columns whose field is not in the dataset are
            // skipped too.
            if (!column->isVisible() || name == QLatin1String("kcsl") || name == QLatin1String("yksl"))
                continue;
            const db::Field *field = Detaildata->findField(column->fieldName());
            if (!field)
                continue;
            shown << column;
            captions << field->displayLabel();
        }
        QList<QStringList> rows;
        for (int row = 0; row < Detaildata->recordCount(); ++row) {
            QStringList values;
            for (widgets::DBGridColumn *column : std::as_const(shown))
                values << Detaildata->displayText(row, Detaildata->findField(column->fieldName())->index());
            rows << values;
        }
        sheet::writeTable(path, sheet::TableFormat::Xlsx, captions, rows);
    } catch (const std::exception &) {
        ShowInfo(QStringLiteral("在导出数据过程中出错！"));
        return false;
    }
    // The OpenExportedFile hook is used when it is set; otherwise the file opens with the
    // desktop's default application.
    if (OpenExportedFile)
        OpenExportedFile(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}

// --- Adjustment --------------------------------------------------------------

void TfrmKCPDD::GenerateAdjustmentClick()
{
    // The stocktaking must be saved and not empty, and it must not be in editing.
    if (!MastData->isActive() || MastData->isEmpty() || MastData->isEditing())
        return;
    const QString warehouse = MastData->fieldByName(QStringLiteral("ckdh"))->asString().trimmed();
    const QString warehouseName = DMLookup ? TDMLookup::NameOfCode(DMLookup->ADOCK, warehouse) : QString();
    // The confirmation names the warehouse, or its code when no name is found.
    if (!forms::confirm(QStringLiteral("您对仓库：%1的盘点确实已经完成！").arg(warehouseName.isEmpty() ? warehouse : warehouseName),
                        forms::infoCaption()))
        return;
    // The generation also stops when RefusedForAdjustment returns true.
    if (RefusedForAdjustment())
        return;
    if (Detaildata->isEmpty()) {
        ShowInfo(QStringLiteral("本盘点单没有明细，不能生成调整单！"));
        return;
    }
    GeneratedAdjustment result;
    try {
        // Progress is reported through stepProgress. A DatabaseError resets it, shows the error
        // and ends without an adjustment.
        result = GenerateAdjustment(SharedConnection(), documentNo(), [this](int done, int total) { stepProgress(done, total); });
    } catch (const db::DatabaseError &error) {
        resetProgress();
        forms::showError(QStringLiteral("生成调整单时发生错误，没有生成调整单！\n") + error.message());
        return;
    }
    resetProgress();
    // An existing adjustment number means one was already made. An empty new number means every
    // counted quantity equalled the book. Otherwise the new adjustment's number is shown.
    if (!result.existing.isEmpty())
        ShowInfo(QStringLiteral("当前盘点准备单数据已经生成了调整单%1，不能再修改！").arg(result.existing));
    else if (result.number.isEmpty())
        ShowInfo(QStringLiteral("盘点数量与帐面数量全部相同，没有需要调整的数据，没有生成调整单。"));
    else
        ShowInfo(QStringLiteral("已经成功生成了调整数据，请到调整单中查看单:%1数据。").arg(result.number));
}

// --- Printing ----------------------------------------------------------------

bool TfrmKCPDD::PrintRecord()
{
    // The printout previews the report frmkcpdd.
    return PreviewDocument(QStringLiteral("frmkcpdd"));
}

} // namespace vestra
