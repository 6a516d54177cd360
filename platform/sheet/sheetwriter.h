#pragma once
#include <QString>
#include <memory>
#include <stdexcept>

namespace vestra::sheet {

// A workbook could not be written or read; the text says why.
class SheetError : public std::runtime_error {
public:
    explicit SheetError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Writes a workbook of one sheet as an .xlsx file. Cells are addressed from
// row 0, column 0 (the sheet's A1). Nothing is on disk until save().
class SheetWriter {
public:
    // Throws SheetError when the workbook cannot be started.
    explicit SheetWriter(const QString &path, const QString &sheetName = QStringLiteral("Sheet1"));
    ~SheetWriter();
    SheetWriter(const SheetWriter &) = delete;
    SheetWriter &operator=(const SheetWriter &) = delete;

    void writeText(int row, int column, const QString &text);
    void writeBoldText(int row, int column, const QString &text);
    void writeNumber(int row, int column, double value);
    // A number shown in a format ("#,##0.00", "0.00%"); the cell keeps the value.
    void writeNumber(int row, int column, double value, const QString &numberFormat);
    // Width in characters.
    void setColumnWidth(int column, double width);

    // Writes the file; throws SheetError when it cannot be written. The
    // writer takes no more cells afterwards.
    void save();

private:
    void check(int error, const char *what) const;
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vestra::sheet
