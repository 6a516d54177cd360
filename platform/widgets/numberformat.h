#pragma once
#include <QString>
#include <functional>

namespace vestra::widgets {

class DataSetModel;

// Decides the number format of a grid column that neither its window nor
// its field gave one, from the field's name, the column's caption and
// whether it holds decimals; empty: the value as it is. One chooser serves
// every grid, footer and export of the program; without one, none applies.
using NumberFormatChooser = std::function<QString(const QString &fieldName, const QString &caption, bool decimal)>;
void SetNumberFormatChooser(NumberFormatChooser chooser);
const NumberFormatChooser &CurrentNumberFormatChooser();

// The format a column of the model shows its numbers in: the column's own,
// its field's, else the chooser's; empty: none.
QString ColumnNumberFormat(const DataSetModel &model, int column);
// The chooser's format for the column alone.
QString ChosenNumberFormat(const DataSetModel &model, int column);

} // namespace vestra::widgets
