/*
 * Implements SheetWriter on libxlsxwriter. The constructor creates the workbook, one worksheet and
 * a bold format; each write call goes straight to the worksheet, and save() writes the file. The
 * workbook pointer in Private also serves as the "not yet saved" flag. Every method checks it,
 * save clears it, and the destructor frees an unsaved workbook without writing it.
 */
#include "sheetwriter.h"
#include <QFile>
#include <QHash>
#include <xlsxwriter.h>

namespace vestra::sheet {

struct SheetWriter::Private {
    // The path is kept so save() can delete a partly written file.
    QString path;
    lxw_workbook *workbook = nullptr;
    lxw_worksheet *worksheet = nullptr;
    lxw_format *bold = nullptr;
    QHash<QString, lxw_format *> numberFormats; // owned by the workbook
};

SheetWriter::SheetWriter(const QString &path, const QString &sheetName)
    : d(std::make_unique<Private>())
{
    d->path = path;
    const QByteArray file = path.toUtf8();
    // workbook_new only prepares the workbook in memory; the file itself is written by
    // workbook_close in save().
    d->workbook = workbook_new(file.constData());
    if (!d->workbook)
        throw SheetError(QStringLiteral("cannot start the workbook %1").arg(path));
    const QByteArray name = sheetName.toUtf8();
    d->worksheet = workbook_add_worksheet(d->workbook, name.constData());
    if (!d->worksheet)
        d->worksheet = workbook_add_worksheet(d->workbook, nullptr); // an invalid name: the default one
    // One bold format, created once and shared by every writeBoldText call.
    d->bold = workbook_add_format(d->workbook);
    format_set_bold(d->bold);
}

SheetWriter::~SheetWriter()
{
    // Never saved (an error on the way): nothing is written.
    if (d->workbook)
        lxw_workbook_free(d->workbook);
}

// Turns a libxlsxwriter error code into a SheetError that names the action, for example "writing a
// text cell: " followed by the library's own text.
void SheetWriter::check(int error, const char *what) const
{
    if (error != LXW_NO_ERROR)
        throw SheetError(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(lxw_strerror(lxw_error(error)))));
}

void SheetWriter::writeText(int row, int column, const QString &text)
{
    if (!d->workbook)
        throw SheetError(QStringLiteral("the workbook is already saved"));
    // Empty text writes nothing, so the cell reads back as empty; writeBoldText has no such check.
    if (text.isEmpty())
        return;
    const QByteArray utf8 = text.toUtf8();
    check(worksheet_write_string(d->worksheet, lxw_row_t(row), lxw_col_t(column), utf8.constData(), nullptr),
          "writing a text cell");
}

void SheetWriter::writeBoldText(int row, int column, const QString &text)
{
    if (!d->workbook)
        throw SheetError(QStringLiteral("the workbook is already saved"));
    const QByteArray utf8 = text.toUtf8();
    check(worksheet_write_string(d->worksheet, lxw_row_t(row), lxw_col_t(column), utf8.constData(), d->bold),
          "writing a text cell");
}

void SheetWriter::writeNumber(int row, int column, double value)
{
    if (!d->workbook)
        throw SheetError(QStringLiteral("the workbook is already saved"));
    check(worksheet_write_number(d->worksheet, lxw_row_t(row), lxw_col_t(column), value, nullptr),
          "writing a number cell");
}

void SheetWriter::writeNumber(int row, int column, double value, const QString &numberFormat)
{
    if (!d->workbook)
        throw SheetError(QStringLiteral("the workbook is already saved"));
    // Formats are cached by their format string, so each distinct string adds one format to the
    // workbook however many cells use it. An empty string writes the number in the default format.
    lxw_format *format = nullptr;
    if (!numberFormat.isEmpty()) {
        format = d->numberFormats.value(numberFormat);
        if (!format) {
            format = workbook_add_format(d->workbook);
            const QByteArray text = numberFormat.toUtf8();
            format_set_num_format(format, text.constData());
            d->numberFormats.insert(numberFormat, format);
        }
    }
    check(worksheet_write_number(d->worksheet, lxw_row_t(row), lxw_col_t(column), value, format),
          "writing a number cell");
}

void SheetWriter::setColumnWidth(int column, double width)
{
    if (!d->workbook)
        throw SheetError(QStringLiteral("the workbook is already saved"));
    // First and last column are the same, so the width applies to this one column only.
    check(worksheet_set_column(d->worksheet, lxw_col_t(column), lxw_col_t(column), width, nullptr),
          "setting a column width");
}

void SheetWriter::save()
{
    if (!d->workbook)
        throw SheetError(QStringLiteral("the workbook is already saved"));
    // The pointer is cleared before workbook_close, so whether closing succeeds or not, the
    // destructor and any later call treat the workbook as gone.
    lxw_workbook *workbook = d->workbook;
    d->workbook = nullptr;
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        // A failed write removes whatever part of the file reached disk.
        QFile::remove(d->path);
        throw SheetError(QStringLiteral("cannot write %1: %2").arg(d->path, QString::fromUtf8(lxw_strerror(error))));
    }
}

} // namespace vestra::sheet
