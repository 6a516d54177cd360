#pragma once
#include "sheetwriter.h"
#include <QList>
#include <QString>
#include <QVariant>

namespace vestra::sheet {

// The cells of one sheet of an .xlsx workbook: texts as QString, numbers as
// double, booleans as bool; empty cells are invalid QVariants. Row 0,
// column 0 is the sheet's A1.
struct SheetData {
    QList<QVariantList> rows;

    int rowCount() const { return int(rows.size()); }
    QVariant cell(int row, int column) const
    {
        if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size())
            return {};
        return rows[row][column];
    }
};

// Reads the sheet with this index (0: the first, in the workbook's order).
// Throws SheetError when the file is no readable workbook or has no such sheet.
SheetData ReadSheet(const QString &path, int sheetIndex = 0);

} // namespace vestra::sheet
