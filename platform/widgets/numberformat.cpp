/*
 * Holds the one number format chooser that every caller shares and resolves a column's format from
 * it: ColumnNumberFormat takes the column spec's display format, else the field's, else asks
 * ChosenNumberFormat, which gives empty when the column has no field or no chooser is set.
 */
#include "numberformat.h"
#include "datasetmodel.h"

namespace vestra::widgets {

namespace {
NumberFormatChooser &chooser()
{
    // Built on first use and empty until SetNumberFormatChooser runs; an empty function counts as
    // no chooser.
    static NumberFormatChooser installed;
    return installed;
}
} // namespace

void SetNumberFormatChooser(NumberFormatChooser given)
{
    chooser() = std::move(given);
}

const NumberFormatChooser &CurrentNumberFormatChooser()
{
    return chooser();
}

QString ChosenNumberFormat(const DataSetModel &model, int column)
{
    const db::Field *field = model.fieldAt(column);
    if (!field || !chooser())
        return {};
    const DataSetColumn &spec = model.columnSpec(column);
    // Decimal and Float fields count as decimal; a blank column caption falls back to the field's
    // display label.
    const bool decimal = field->type() == db::FieldType::Decimal || field->type() == db::FieldType::Float;
    return chooser()(field->name(), spec.caption.isEmpty() ? field->displayLabel() : spec.caption, decimal);
}

QString ColumnNumberFormat(const DataSetModel &model, int column)
{
    const db::Field *field = model.fieldAt(column);
    if (!field)
        return {};
    const DataSetColumn &spec = model.columnSpec(column);
    if (!spec.displayFormat.isEmpty())
        return spec.displayFormat;
    if (!field->displayFormat().isEmpty())
        return field->displayFormat();
    return ChosenNumberFormat(model, column);
}

} // namespace vestra::widgets
