#pragma once
#include "documents/stocktakingform.h"

class QIODevice;
class QLineEdit;
class QPlainTextEdit;

namespace vestra {

// The stocktaking count (盘点单): the counted quantities pdsl of a
// stocktaking's lines, typed, scanned (every scan adds 1), read from a
// counting machine's text file (a quantity replaces the line's) or from a
// spreadsheet, and the difference yksl = pdsl − kcsl beside them. It prints
// a count sheet without the book quantities for the counters, and turns the
// differences into a stock adjustment (调整单); once that exists the
// stocktaking can no longer be modified or deleted.
class TfrmKCPDD : public StocktakingForm {
    Q_OBJECT
public:
    explicit TfrmKCPDD(QWidget *parent = nullptr);

    QLineEdit *cxDBTextEdit3 = nullptr;   // barcode entry (not stored)
    QPushButton *BtnExceport = nullptr;   // 生成调整单
    QPushButton *btnExcel = nullptr;      // 生成盘点清单
    QPushButton *BtmImp = nullptr;        // 导入盘点机数据
    QPushButton *cxButton1 = nullptr;     // 导入Excel中的盘点数据
    QPlainTextEdit *Memo1 = nullptr;      // problems of the spreadsheet import

    // The file of the counting machine's lines that found no stock row,
    // beside the program; each import appends to it, in GBK, and tells the
    // user how many barcodes failed and where the file is.
    static QString FailedLinesFile();
    // The count sheet, beside the program.
    static QString CountSheetFile();

    // Enter in the barcode box: the counted quantity of the scanned stock
    // key (in any warehouse) goes up by 1.
    bool BarcodeEntry(const QString &barcode) override;
    // A counting machine's file: each line's quantity replaces the counted
    // quantity of its stock key. Faulty lines are listed in Memo1 with their
    // reasons and the rest is imported; a file that is no text is refused.
    // The file is read before any line changes; a large one shows a window
    // with progress and 取消, and a cancelled import changes nothing.
    void ImportCountMachineFile(const QString &path);
    // Files larger than this show the progress window.
    static constexpr qint64 ProgressWindowBytes = 1024 * 1024;
    // Refused lines listed one by one in Memo1; the rest are counted.
    static constexpr int ListedRefusals = 200;
    // A spreadsheet of counts (.xlsx, .xls or .csv) matched to the lines by
    // the beginnings of code, name, colour, size and unit; the problems are
    // listed in Memo1. The lines change in the window; the save writes them.
    void ImportCountSheet(const QString &path);
    // Writes the count sheet and opens it; false (after the message) on failure.
    bool ExportCountSheet();
    // 生成调整单.
    void GenerateAdjustmentClick();

    // Lines from the product selection: pdsl := the chosen quantity.
    void AddPickedLines() override;
    bool PrintRecord() override;
    bool HasPrintout() const override { return true; }
    void UpdateButtons(QObject *sender = nullptr) override;

private:
    // Moves to the line of the stock key or appends one (codes as given,
    // "999" for an empty size or colour); the line is in editing afterwards.
    void editLineOf(const QString &item, const QString &cmdh, const QString &ysdh);
    // Appends the failed lines (GBK text) to FailedLinesFile and says so.
    void ReportFailedLines(QIODevice &failed, int count);
};

} // namespace vestra
