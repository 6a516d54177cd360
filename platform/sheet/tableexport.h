#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace vestra::sheet {

// The file kinds a list can be exported to.
enum class TableFormat { Xlsx, Csv, Html, Rtf, Text };

// Writes a table of display texts: one row of column captions, then the
// rows. Text files are UTF-8 with a byte-order mark (so spreadsheet programs
// read Chinese right), lines end in CRLF; csv quotes fields as RFC 4180
// does, the text file separates columns by tabs. The file appears whole or
// not at all. Throws SheetError saying why it could not be written.
void writeTable(const QString &path, TableFormat format, const QStringList &captions,
                const QList<QStringList> &rows);

} // namespace vestra::sheet
