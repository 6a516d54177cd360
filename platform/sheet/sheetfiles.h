#pragma once
#include "sheetreader.h"
#include <QByteArray>
#include <QString>

namespace vestra::sheet {

// Text from a file written on a Chinese desktop: UTF-16 after its
// byte-order mark, UTF-8 (with or without one) when the bytes are valid
// UTF-8, otherwise GBK, the encoding of Simplified Chinese Windows and of
// most counting machines.
QString DecodeLocalText(const QByteArray &bytes);

// The first sheet of an .xls workbook (BIFF, through libfreexl): texts as
// QString, numbers as double, empty cells invalid. Throws SheetError when the
// file is no readable workbook (Chinese text, as below).
SheetData ReadXlsSheet(const QString &path);

// A comma-separated file as one sheet: fields as text (RFC 4180 quoting,
// CRLF or LF line ends), decoded with DecodeLocalText. Throws SheetError when
// the file cannot be read.
SheetData ReadCsvSheet(const QString &path);
SheetData ParseCsv(const QString &text);

// The first sheet of a workbook, by what the file holds: an .xlsx package
// (ReadSheet), an .xls compound file (ReadXlsSheet) or, named .csv or .txt,
// comma-separated text (ReadCsvSheet). Throws SheetError, its text a Chinese
// description of the problem without the file's name, for anything else: an
// empty, damaged, encrypted or too large file, a web page or an XML
// spreadsheet saved as .xls.
SheetData ReadFirstSheet(const QString &path);

// Files larger than this are no sheet to import.
constexpr qint64 MaxSheetFileBytes = 200LL * 1024 * 1024;

// The texts of the common problems.
QString CannotOpen();
QString PasswordProtected();
QString TooLarge();

} // namespace vestra::sheet
