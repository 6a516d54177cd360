#pragma once
#include <QString>
#include <functional>

class QTableView;

namespace vestra {

// The name of the grid export file of the query and report windows.
inline const QString DefaultExportFileName = QStringLiteral("DBGRIDDATA.xlsx");

// Writes what a grid shows into an .xlsx workbook: row 1 the title, row 2 the
// captions of the visible columns in the order they are shown, then one row
// per record of the grid's dataset, each cell the value of the field its
// column shows (numbers as numbers, everything else as the grid's text).
// A grid without a dataset model exports its model's display texts.
//
// A relative file name is placed in the user's documents folder. The saved
// workbook is then opened with the desktop's spreadsheet program (through
// OpenExportedFile). Any failure shows "在导出数据过程中出错！" and returns
// false; a failed export leaves no partial file.
bool ExportGridToExcel(const QString &fileName, const QString &title, const QTableView *grid);

// Where ExportGridToExcel saves a file of this name.
QString ExportFilePath(const QString &fileName);

// Opens a saved export; by default QDesktopServices::openUrl (nothing
// happens when the desktop has no program for it). Tests replace it.
inline std::function<void(const QString &path)> OpenExportedFile;

} // namespace vestra
