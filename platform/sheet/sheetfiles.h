#pragma once
#include "sheetreader.h"
#include <QByteArray>
#include <QString>

namespace vestra::sheet {

// Text from a file written on a Chinese desktop: UTF-8 (with or without a
// byte-order mark) when the bytes are valid UTF-8, otherwise GBK, the
// encoding of Simplified Chinese Windows and of most counting machines.
QString DecodeLocalText(const QByteArray &bytes);

// The first sheet of an .xls workbook (BIFF, through libfreexl): texts as
// QString, numbers as double, empty cells invalid. Throws SheetError when the
// file is no readable workbook.
SheetData ReadXlsSheet(const QString &path);

// A comma-separated file as one sheet: fields as text (RFC 4180 quoting,
// CRLF or LF line ends), decoded with DecodeLocalText. Throws SheetError when
// the file cannot be read.
SheetData ReadCsvSheet(const QString &path);
SheetData ParseCsv(const QString &text);

// The first sheet of a workbook, by the file's suffix: .xlsx (ReadSheet),
// .xls (ReadXlsSheet) or .csv (ReadCsvSheet). Throws SheetError for any other
// suffix or an unreadable file.
SheetData ReadFirstSheet(const QString &path);

} // namespace vestra::sheet
