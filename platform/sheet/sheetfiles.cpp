#include "sheetfiles.h"
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <freexl.h>

namespace vestra::sheet {

QString DecodeLocalText(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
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

QString cellText(const FreeXL_CellValue &cell)
{
    return QString::fromUtf8(cell.value.text_value);
}

} // namespace

SheetData ReadXlsSheet(const QString &path)
{
    XlsHandle xls;
    const QByteArray name = QFile::encodeName(path);
    if (freexl_open(name.constData(), &xls.handle) != FREEXL_OK)
        throw SheetError(QStringLiteral("%1 is no readable .xls workbook").arg(path));
    unsigned int sheets = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        throw SheetError(QStringLiteral("%1 has no sheet").arg(path));
    if (freexl_select_active_worksheet(xls.handle, 0) != FREEXL_OK)
        throw SheetError(QStringLiteral("the first sheet of %1 cannot be read").arg(path));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK)
        throw SheetError(QStringLiteral("the first sheet of %1 cannot be read").arg(path));
    SheetData data;
    data.rows.reserve(int(rows));
    for (unsigned int row = 0; row < rows; ++row) {
        QVariantList values;
        values.reserve(columns);
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(xls.handle, row, column, &cell) != FREEXL_OK)
                throw SheetError(QStringLiteral("cell %1,%2 of %3 cannot be read").arg(row + 1).arg(column + 1).arg(path));
            switch (cell.type) {
            case FREEXL_CELL_INT:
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
            default:
                values.append(QVariant());
                break;
            }
        }
        data.rows.append(values);
    }
    return data;
}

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
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || fieldStarted || !row.isEmpty())
        endRow();
    return data;
}

SheetData ReadCsvSheet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SheetError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return ParseCsv(DecodeLocalText(file.readAll()));
}

SheetData ReadFirstSheet(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return ReadSheet(path, 0);
    if (suffix == QLatin1String("xls"))
        return ReadXlsSheet(path);
    if (suffix == QLatin1String("csv"))
        return ReadCsvSheet(path);
    throw SheetError(QStringLiteral("%1 is no .xlsx, .xls or .csv file").arg(path));
}

} // namespace vestra::sheet
