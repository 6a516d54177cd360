#pragma once
#include "sqltext.h"
#include <QString>

namespace vestra {

namespace db {
class DataSet;
}

// Captions from the data dictionary (sjzdcb) of the shared connection.
// The caption column is dcompontcaption.

// The caption of the first dictionary row whose field name equals the name
// (without regard to case), in whichever table; empty when none.
QString FieldCaption(const QString &fieldName);
// The field name of the first dictionary row with this caption; empty when none.
QString CaptionField(const QString &caption);

// FieldCaption and CaptionField read the dictionary once per connection and
// keep it; whoever changes sjzdcb calls this so the next call reads it anew.
void InvalidateCaptionCache();

// "select f1 as c1,f2 as c2,… from table" over the dictionary rows of the
// table; "select " alone when it has none.
QString TableCaptionSelect(const QString &table);

// Closes the dataset and gives its fields the dictionary's captions of the
// table: label, visible exactly when the flag is 1, size of text fields.
// The dataset is left closed (its fields are read from the statement when it
// has none yet).
void ApplyFieldCaptions(db::DataSet &dataSet, const QString &table);
// ApplyFieldCaptions with the base table of the dataset's statement.
void ApplyQueryCaptions(db::DataSet &dataSet);

// The statement with every selected item aliased by its dictionary caption.
QString CaptionSelect(const QString &statement);

} // namespace vestra
