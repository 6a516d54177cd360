/*
 * Reads the first sheet of a workbook file into SheetData, choosing the reader by the file's first
 * bytes rather than its suffix. ReadFirstSheet classifies the content with contentOf. It refuses
 * encrypted, HTML, XML-2003 and stray text files with Chinese messages. Otherwise it hands a ZIP
 * package to ReadSheet, a compound file to ReadXlsSheet and .csv or .txt text to ReadCsvSheet. On
 * Unix, ReadXlsSheet runs the libfreexl reading (readXlsHere) in a forked child and gets the
 * result back over a pipe as a QDataStream. CSV bytes go through DecodeLocalText, which tries
 * byte-order marks, then UTF-8, then GBK, before ParseCsv splits the text into rows.
 */
#include "sheetfiles.h"
#include <QFile>
#include <QFileInfo>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QStringDecoder>
#include <freexl.h>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vestra::sheet {

QString DecodeLocalText(const QByteArray &bytes)
{
    QByteArray data = bytes;
    // A UTF-8 byte-order mark wins over any guess; its three bytes are dropped so the text does
    // not start with an invisible character.
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.mid(3));
    // UTF-16 is recognized only by its mark; the mark's byte order picks little- or big-endian,
    // and the two mark bytes are skipped.
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16.decode(data.mid(2));
    }
    // Without a mark, UTF-8 is tried first, so pure ASCII is always taken here; hasError tells
    // whether any byte sequence was invalid.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    // A decoder named "GBK" is not available in every Qt build, hence the isValid test; if it is
    // missing, or the bytes are not valid GBK either, the lenient UTF-8 reading below is used.
    QStringDecoder gbk("GBK");
    if (gbk.isValid()) {
        text = gbk.decode(data);
        if (!gbk.hasError())
            return text;
    }
    // Neither: the UTF-8 reading with replacement characters shows what is wrong.
    return QString::fromUtf8(data);
}

namespace {

// Closes a freexl handle however the reading ends.
struct XlsHandle {
    const void *handle = nullptr;
    ~XlsHandle()
    {
        if (handle)
            freexl_close(handle);
    }
};

// libfreexl hands over text, date, datetime and time cells as a UTF-8 string in text_value, which
// is why readXlsHere sends all of these cases here.
QString cellText(const FreeXL_CellValue &cell)
{
    return QString::fromUtf8(cell.value.text_value);
}

QString damagedXls()
{
    return QStringLiteral("文件已损坏，或者不是能读取的.xls工作簿");
}

// The reading itself, in this process.
SheetData readXlsHere(const QString &path)
{
    XlsHandle xls;
    const QByteArray name = QFile::encodeName(path);
    const QString damaged = damagedXls();
    if (freexl_open(name.constData(), &xls.handle) != FREEXL_OK)
        throw SheetError(damaged);
    unsigned int protection = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK && protection == FREEXL_BIFF_OBFUSCATED)
        throw SheetError(PasswordProtected());
    unsigned int sheets = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        throw SheetError(QStringLiteral("工作簿中没有工作表"));
    // Only worksheet 0, the first, is ever read.
    if (freexl_select_active_worksheet(xls.handle, 0) != FREEXL_OK)
        throw SheetError(damaged);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK)
        throw SheetError(damaged);
    SheetData data;
    // Unlike ReadSheet, every row gets exactly one entry per column of the sheet's dimensions,
    // with empty cells as invalid QVariants: a 3-row, 2-column sheet gives 3 lists of 2.
    data.rows.reserve(int(rows));
    for (unsigned int row = 0; row < rows; ++row) {
        QVariantList values;
        values.reserve(columns);
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(xls.handle, row, column, &cell) != FREEXL_OK)
                throw SheetError(damaged);
            switch (cell.type) {
            case FREEXL_CELL_INT:
                // Integers become double so numbers have the same type as those from ReadSheet.
                values.append(double(cell.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                values.append(cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                values.append(cellText(cell));
                break;
            // Anything else, such as a blank cell, is left invalid.
            default:
                values.append(QVariant());
                break;
            }
        }
        data.rows.append(values);
    }
    return data;
}

} // namespace

// libfreexl reads a damaged workbook beyond its buffers and can crash on it,
// so on Unix the reading runs in a child process of its own: a child that
// dies, or takes longer than any sheet needs, is a damaged file.
SheetData ReadXlsSheet(const QString &path)
{
#ifdef Q_OS_UNIX
    // If the pipe or the fork fails, the reading falls back to this process, without a separate
    // process to absorb a crash.
    int channel[2];
    if (pipe(channel) != 0)
        return readXlsHere(path);
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return readXlsHere(path);
    }
    // In the child, the whole answer is serialized into one buffer before anything is sent: a
    // flag, then either the rows or an error text.
    if (child == 0) {
        close(channel[0]);
        // What the library prints while it fails is no message for anyone.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, STDERR_FILENO);
        QByteArray answer;
        {
            QDataStream out(&answer, QIODevice::WriteOnly);
            // Any exception, SheetError or not, becomes a false flag with a message, so a thrown
            // error reaches the parent as a text and not as a dead child.
            try {
                const SheetData data = readXlsHere(path);
                out << true << data.rows;
            } catch (const SheetError &error) {
                out << false << error.message();
            } catch (...) {
                out << false << damagedXls();
            }
        }
        const char *at = answer.constData();
        qsizetype left = answer.size();
        // write may send less than asked or be interrupted by a signal; the loop resends the rest.
        // It gives up on a real error, leaving the parent a truncated answer that then fails to
        // deserialize.
        while (left > 0) {
            const ssize_t written = write(channel[1], at, size_t(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            at += written;
            left -= written;
        }
        // _exit, not exit, so the forked copy runs no atexit handlers or stdio flushes inherited
        // from the parent.
        _exit(0);
    }
    // Closing the parent's own write end is what lets read return 0 once the child has finished;
    // otherwise the pipe would never reach end of file.
    close(channel[1]);
    QByteArray answer;
    bool late = false;
    // The parent reads while the child writes, because a pipe holds only a limited amount and a
    // child writing a large sheet would block until it is drained. The 30 s deadline is polled in
    // slices of at most 1 s: 12400 ms remaining gives a 1000 ms wait, 300 ms gives 300.
    const QDeadlineTimer deadline(30000);
    for (;;) {
        pollfd ready{channel[0], POLLIN, 0};
        const int polled = poll(&ready, 1, int(qBound(qint64(0), deadline.remainingTime(), qint64(1000))));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0) {
            if (deadline.hasExpired()) {
                late = true;
                break;
            }
            continue;
        }
        char block[65536];
        const ssize_t got = read(channel[0], block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file, meaning the child has closed the pipe, or a read error ends the loop.
        if (got <= 0)
            break;
        answer.append(block, got);
    }
    close(channel[0]);
    // A late child is killed first; waitpid then reaps it in every case, so no zombie is left
    // behind.
    if (late)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal (a crash, or the SIGKILL above) or one exiting non-zero means a
    // damaged file, whatever it sent.
    if (late || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw SheetError(damagedXls());
    QDataStream in(answer);
    bool complete = false;
    in >> complete;
    if (complete) {
        SheetData data;
        in >> data.rows;
        // A short or malformed answer leaves the stream in an error state, which is reported as a
        // damaged file rather than returned as partial rows.
        if (in.status() != QDataStream::Ok)
            throw SheetError(damagedXls());
        return data;
    }
    QString message;
    in >> message;
    // An unreadable or empty message also falls back to the damaged-file text.
    throw SheetError(in.status() == QDataStream::Ok && !message.isEmpty() ? message : damagedXls());
#else
    return readXlsHere(path);
#endif
}

// Parses in a single pass. quoted says whether a quoted field is open, and fieldStarted records
// that the current field had quotes, so "" gives an empty text while an unquoted empty field stays
// invalid. Example: a,,"" becomes ["a", invalid, ""].
SheetData ParseCsv(const QString &text)
{
    SheetData data;
    QVariantList row;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    const auto endField = [&] {
        row.append(field.isEmpty() && !fieldStarted ? QVariant() : QVariant(field));
        field.clear();
        fieldStarted = false;
    };
    const auto endRow = [&] {
        endField();
        // A blank line is no row.
        const bool blank = row.size() == 1 && !row.first().isValid();
        if (!blank)
            data.rows.append(row);
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote is one literal quote and consumes both characters. A
            // single quote closes the field, and any commas and line breaks before it belong to
            // the text.
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\n')) {
            endRow();
        } else if (c == QLatin1Char('\r')) {
            // CRLF, a lone CR and LF each end exactly one row.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
        } else {
            field += c;
        }
    }
    // The last line needs no line break. Text ending in one leaves row and field empty here, so no
    // extra row is added. An unclosed quote keeps the rest of the text in the last field.
    if (!field.isEmpty() || fieldStarted || !row.isEmpty())
        endRow();
    return data;
}

SheetData ReadCsvSheet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SheetError(CannotOpen());
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > MaxSheetFileBytes)
        throw SheetError(TooLarge());
    const QString text = DecodeLocalText(file.readAll());
    // A NUL character left after decoding marks binary data rather than text.
    if (text.contains(QChar(0)))
        throw SheetError(QStringLiteral("文件不是文本文件（其中有二进制数据），不是逗号分隔的表格"));
    return ParseCsv(text);
}

QString CannotOpen()
{
    return QStringLiteral("无法打开文件，请检查文件是否存在、是否允许读取");
}

QString PasswordProtected()
{
    return QStringLiteral("文件设有打开密码（已加密），不能读取；请在Excel中取消密码后另存，再导入");
}

QString TooLarge()
{
    // A MaxSheetFileBytes of 200 MiB shows as 200 in the message.
    return QStringLiteral("文件太大（超过%1 MB），不是能导入的工作表").arg(MaxSheetFileBytes / (1024 * 1024));
}

namespace {

// What the first bytes of a file say it is.
enum class Content { Empty, Zip, Compound, Html, XmlSheet, Text, Binary };

// head holds at most the first 4096 bytes, from peek in ReadFirstSheet. The order of the tests
// matters. ZIP and compound signatures come first because both formats contain NUL bytes. UTF-16
// marks come before the NUL test because UTF-16 text of Latin characters is half NULs.
Content contentOf(const QByteArray &head)
{
    if (head.isEmpty())
        return Content::Empty;
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return Content::Zip;
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return Content::Compound;
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return Content::Text; // UTF-16
    if (head.contains('\0'))
        return Content::Binary;
    // Only the first 2048 bytes are searched for markup, lowercased so tags match in any case; a
    // UTF-8 mark and leading whitespace are removed for the start tests only.
    const QByteArray lower = head.left(2048).toLower();
    QByteArray start = lower;
    if (start.startsWith("\xEF\xBB\xBF"))
        start = start.mid(3);
    start = start.trimmed();
    // This test comes before the HTML one because an XML spreadsheet starts with "<" and, once
    // lowercased, its Table element reads "<table", which would also match the HTML test.
    if (start.startsWith("<?xml") && lower.contains("urn:schemas-microsoft-com:office:spreadsheet"))
        return Content::XmlSheet;
    if (start.startsWith("<!doctype html") || start.startsWith("<html") || start.startsWith("<table")
        || (start.startsWith("<") && (lower.contains("<html") || lower.contains("<table"))))
        return Content::Html;
    return Content::Text;
}

// An encrypted workbook of Excel 2007 and later is a compound file holding
// the stream "EncryptedPackage" instead of the ZIP package.
bool isEncryptedPackage(QFile &file)
{
    QByteArray name; // UTF-16LE, as the compound file's directory names its streams
    // Each ASCII letter followed by a zero byte gives the 32-byte UTF-16LE form of the name.
    for (const char c : QByteArrayLiteral("EncryptedPackage"))
        name.append(c).append('\0');
    file.seek(0);
    QByteArray tail;
    // The whole file is scanned in 1 MiB blocks. The last 32 bytes of each block are carried into
    // the next, so a name split across a block boundary is still found.
    while (!file.atEnd()) {
        const QByteArray block = tail + file.read(1024 * 1024);
        if (block.contains(name))
            return true;
        tail = block.right(name.size());
    }
    return false;
}

} // namespace

SheetData ReadFirstSheet(const QString &path)
{
    // By what the file holds, not by its name: sheets saved under another
    // program's suffix are common, and so are web pages named .xls.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SheetError(CannotOpen());
    if (file.size() > MaxSheetFileBytes)
        throw SheetError(TooLarge());
    // The suffix is used only in messages and to decide whether text is accepted as CSV.
    const QString suffix = QFileInfo(path).suffix().toLower();
    switch (contentOf(file.peek(4096))) {
    case Content::Empty:
        throw SheetError(QStringLiteral("文件是空的（0字节）"));
    case Content::Zip:
        // Each delegated reader opens the path on its own, so this handle is closed first.
        file.close();
        return ReadSheet(path, 0);
    case Content::Compound:
        // A compound file is either an encrypted .xlsx package or a BIFF workbook; only the latter
        // is handed to libfreexl.
        if (isEncryptedPackage(file))
            throw SheetError(PasswordProtected());
        file.close();
        return ReadXlsSheet(path);
    case Content::Html:
        throw SheetError(QStringLiteral("文件其实是网页（HTML），只是扩展名为.%1，不是Excel工作簿；"
                                        "请在Excel中打开它，另存为“Excel工作簿(*.xlsx)”后再导入")
                             .arg(suffix));
    case Content::XmlSheet:
        throw SheetError(QStringLiteral("文件是“XML电子表格2003”格式，不能读取；请在Excel中打开它，"
                                        "另存为“Excel工作簿(*.xlsx)”后再导入"));
    case Content::Text:
        // Text is read as CSV only under a .csv or .txt name; other text files are refused.
        if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt")) {
            file.close();
            return ReadCsvSheet(path);
        }
        throw SheetError(QStringLiteral("文件是文本，不是Excel工作簿；逗号分隔的文本文件请用扩展名.csv"));
    // Binary content falls through to the generic not-a-workbook error.
    case Content::Binary:
        break;
    }
    throw SheetError(QStringLiteral("文件已损坏，或者不是Excel工作簿"));
}

} // namespace vestra::sheet
