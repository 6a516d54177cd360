/*
 * Exports a table view into a spreadsheet workbook and then opens the saved file.
 * ExportGridToExcel resolves the path, creates its folder, fills a SheetWriter through writeGrid
 * and saves it. writeGrid takes the visible columns in their on-screen order and writes a title
 * row, a caption row, then one row per record. Field-bound columns go through writeFieldCell so
 * numbers stay numbers. Lookup and unbound columns take the grid's display text. Any
 * std::exception along the way becomes a message and a false result.
 */
#include "exportgrid.h"
#include "platform/db/decimal.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/sheet/sheetwriter.h"
#include "platform/widgets/datasetmodel.h"
#include "platform/widgets/numberformat.h"
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>

namespace vestra {

namespace {

// A cell of a column bound to a field: numbers stay numbers, in the format
// the grid shows them in.
void writeFieldCell(sheet::SheetWriter &writer, int row, int column, const QVariant &value, const db::Field &field,
                    const QString &numberFormat)
{
    // A null or invalid value writes nothing, so the cell stays empty rather than showing 0.
    if (value.isNull() || !value.isValid())
        return;
    switch (field.type()) {
    case db::FieldType::Integer:
    case db::FieldType::Float:
        writer.writeNumber(row, column, value.toDouble(), numberFormat);
        return;
    case db::FieldType::Decimal:
        writer.writeNumber(row, column,
                           value.canConvert<db::Decimal>() ? value.value<db::Decimal>().toDouble() : value.toDouble(),
                           numberFormat);
        return;
    // Every other field type is written as text, formatted with the field's own display format.
    default:
        writer.writeText(row, column, db::Field::displayTextOf(value, field.type(), field.displayFormat()));
    }
}

void writeGrid(sheet::SheetWriter &writer, const QString &title, const QTableView &grid)
{
    const QAbstractItemModel *model = grid.model();
    const QHeaderView *header = grid.horizontalHeader();
    // Visible columns in the order the user sees them.
    QList<int> columns;
    // Walking visual positions and mapping each one to its logical index keeps columns the user
    // dragged in their shown order; a null model gives no columns.
    for (int visual = 0; model && visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!grid.isColumnHidden(logical))
            columns.append(logical);
    }

    // Index 0 holds the title and index 1 the captions, so data starts at row index 2.
    writer.writeBoldText(0, 0, title);
    for (int i = 0; i < columns.size(); ++i) {
        writer.writeBoldText(1, i, model->headerData(columns[i], Qt::Horizontal).toString());
        // The grid's pixel width is divided by 7 with a floor of 8: 140 px gives 20, 35 px gives 5
        // and so becomes 8.
        writer.setColumnWidth(i, qMax(8.0, grid.columnWidth(columns[i]) / 7.0));
    }

    const auto *dataModel = qobject_cast<const widgets::DataSetModel *>(model);
    db::DataSet *dataSet = dataModel ? dataModel->dataSet() : nullptr;
    // When the dataset still has unfetched rows, the model's rowCount would cover only the loaded
    // part, so this branch walks every row through forEachRow instead and returns early.
    if (dataSet && dataSet->canFetchMore()) {
        // Rows not read yet: every row straight from the database, none kept.
        int row = 2;
        dataSet->forEachRow([&](const std::function<QVariant(int)> &valueOf) {
            for (int i = 0; i < columns.size(); ++i) {
                const db::Field *field = dataModel->fieldAt(columns[i]);
                if (!field)
                    continue;
                // valueOf is indexed by the field's position in the dataset, not by the grid
                // column.
                const QVariant value = valueOf(field->index());
                const widgets::DataSetColumn &spec = dataModel->columnSpec(columns[i]);
                if (!spec.isLookup()) {
                    writeFieldCell(writer, row, i, value, *field, widgets::ColumnNumberFormat(*dataModel, columns[i]));
                } else if (value.isValid()) {
                    const QVariant text = spec.listDataSet->lookup(spec.listKeyField, value, spec.listField);
                    writer.writeText(row, i, text.isValid() ? text.toString() : QString());
                }
            }
            ++row;
        });
        return;
    }
    // Only loaded rows are exported here; dataSetRow maps each model row to the dataset row its
    // values are read from.
    const int rows = model ? model->rowCount() : 0;
    for (int record = 0; record < rows; ++record) {
        for (int i = 0; i < columns.size(); ++i) {
            const db::Field *field = dataModel ? dataModel->fieldAt(columns[i]) : nullptr;
            // Lookup columns show another dataset's text: take it from the grid.
            if (field && dataSet && !dataModel->columnSpec(columns[i]).isLookup())
                writeFieldCell(writer, record + 2, i, dataSet->value(dataModel->dataSetRow(record), field->index()),
                               *field, widgets::ColumnNumberFormat(*dataModel, columns[i]));
            else
                writer.writeText(record + 2, i, model->index(record, columns[i]).data().toString());
        }
    }
}

} // namespace

// A relative name such as DefaultExportFileName lands in the user's documents folder; an absolute
// path is used as given.
QString ExportFilePath(const QString &fileName)
{
    if (QFileInfo(fileName).isAbsolute())
        return fileName;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(fileName);
}

bool ExportGridToExcel(const QString &fileName, const QString &title, const QTableView *grid)
{
    const QString path = ExportFilePath(fileName);
    try {
        if (!grid)
            throw sheet::SheetError(QStringLiteral("no grid"));
        // The target folder is created first so that an absolute path into a missing folder can
        // still be written.
        QDir().mkpath(QFileInfo(path).absolutePath());
        sheet::SheetWriter writer(path);
        writeGrid(writer, title, *grid);
        writer.save();
    } catch (const std::exception &) {
        // Every failure, including a null grid, ends here with one message and false, and the file
        // is never opened.
        forms::ShowInfo(QStringLiteral("在导出数据过程中出错！"));
        return false;
    }
    // The file is opened only after a successful save; the open's result is not checked, so true
    // is returned either way.
    if (OpenExportedFile)
        OpenExportedFile(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}

} // namespace vestra
