/*
 * Writes a table of captions and text rows in one of five formats. The .xlsx case goes through
 * SheetWriter. CSV, tab-separated text, HTML and RTF are built in memory by the helpers here and
 * written in one go by writeText. Because writeText uses QSaveFile, a failed write leaves any
 * earlier file in place.
 */
#include "tableexport.h"
#include "sheetwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vestra::sheet {

namespace {

// Quotes a field only when it has to: a comma, quote, CR or LF anywhere, or a leading or trailing
// space. Inner quotes are doubled, so say "hi" becomes "say ""hi""" inside outer quotes.
QString csvField(const QString &text)
{
    static const QString special = QStringLiteral(",\"\r\n");
    bool quote = text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '));
    for (const QChar c : text)
        quote = quote || special.contains(c);
    if (!quote)
        return text;
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Tab-separated text has no quoting, so tabs and line breaks inside a field become spaces to keep
// one record per line and one field per tab.
QString textField(const QString &text)
{
    QString plain = text;
    plain.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return plain;
}

QString joined(const QStringList &fields, QString (*field)(const QString &), const QString &separator)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString &f : fields)
        out << field(f);
    return out.join(separator);
}

QString htmlTable(const QStringList &captions, const QList<QStringList> &rows)
{
    // The meta charset matches the toUtf8 used when writing, so no byte-order mark is added; every
    // caption and cell is HTML-escaped.
    QString html = QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head><meta charset=\"utf-8\"></head>\r\n<body>\r\n"
                                  "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\r\n<tr>");
    for (const QString &caption : captions)
        html += QStringLiteral("<th>") + caption.toHtmlEscaped() + QStringLiteral("</th>");
    html += QStringLiteral("</tr>\r\n");
    for (const QStringList &row : rows) {
        html += QStringLiteral("<tr>");
        for (const QString &cell : row)
            html += QStringLiteral("<td>") + cell.toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>\r\n");
    }
    html += QStringLiteral("</table>\r\n</body>\r\n</html>\r\n");
    return html;
}

// Rich text is 7-bit: other characters travel as \uN with "?" for readers
// that do not know it.
QByteArray rtfText(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\r') {
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

QByteArray rtfRow(const QStringList &cells, int columns, bool bold)
{
    // Each row repeats the row definition: cell i has single borders on all four sides and ends
    // 1800 twips times i from the left, so the third cell ends at 5400.
    QByteArray row = "\\trowd\\trgaph60";
    for (int i = 1; i <= columns; ++i)
        row += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" + QByteArray::number(i * 1800);
    row += "\r\n";
    for (int i = 0; i < columns; ++i) {
        row += "\\pard\\intbl";
        row += bold ? "\\b " : " ";
        // Missing cells print empty, and cells past the caption count are dropped, because columns
        // comes from the captions.
        row += rtfText(cells.value(i));
        row += bold ? "\\b0\\cell\r\n" : "\\cell\r\n";
    }
    row += "\\row\r\n";
    return row;
}

QByteArray rtfTable(const QStringList &captions, const QList<QStringList> &rows)
{
    const int columns = int(captions.size());
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\uc1\\f0\\fs18\r\n";
    rtf += rtfRow(captions, columns, true);
    for (const QStringList &row : rows)
        rtf += rtfRow(row, columns, false);
    rtf += "\\pard}\r\n";
    return rtf;
}

void writeText(const QString &path, const QByteArray &content)
{
    // QSaveFile writes to a temporary file, and commit replaces the target only when everything
    // succeeded; a short write also counts as a failure.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw SheetError(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

QByteArray utf8WithMark(const QString &text)
{
    // The UTF-8 mark tells readers the encoding; DecodeLocalText strips it again when such a file
    // is read back.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace

void writeTable(const QString &path, TableFormat format, const QStringList &captions, const QList<QStringList> &rows)
{
    switch (format) {
    case TableFormat::Xlsx: {
        // Captions go in bold in row 0, each column 14 characters wide; data starts at row 1, and
        // writeText leaves empty cells unwritten.
        SheetWriter writer(path);
        for (int c = 0; c < captions.size(); ++c) {
            writer.writeBoldText(0, c, captions.at(c));
            writer.setColumnWidth(c, 14);
        }
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows.at(r).size(); ++c)
                writer.writeText(r + 1, c, rows.at(r).at(c));
        writer.save();
        return;
    }
    case TableFormat::Csv:
    case TableFormat::Text: {
        const bool csv = format == TableFormat::Csv;
        const QString separator = csv ? QStringLiteral(",") : QStringLiteral("\t");
        // Both helpers share one signature, so a single pointer picks the field encoding; every
        // line ends in CRLF.
        auto field = csv ? &csvField : &textField;
        QString text = joined(captions, field, separator) + QStringLiteral("\r\n");
        for (const QStringList &row : rows)
            text += joined(row, field, separator) + QStringLiteral("\r\n");
        writeText(path, utf8WithMark(text));
        return;
    }
    case TableFormat::Html:
        writeText(path, htmlTable(captions, rows).toUtf8());
        return;
    case TableFormat::Rtf:
        writeText(path, rtfTable(captions, rows));
        return;
    }
}

} // namespace vestra::sheet
