#pragma once
#include <QString>

class QWidget;

namespace vestra::db {
class DataSet;
class Field;
}

namespace vestra {

// Refusing a record because of one of its fields. A refusal never discards
// what was typed: the record stays in its editing state and the focus goes
// to the field to correct.

// The data-aware editor in the window bound to the field, or null.
QWidget *EditorOf(const QWidget *window, const db::Field *field);

// The field's name as the window labels it: the text of the label of its
// editor (without an accelerator "&" or a closing colon), else the field's
// display label.
QString LabelOfField(const QWidget *window, const db::Field *field);

// Shows the message (an information box, or an error box) and puts the
// focus on the field's editor.
void RefuseField(const QWidget *window, const db::Field *field, const QString &message, bool asError = false);

// The fields the user fills in the window (bound to an editor) whose column
// the table requires (NOT NULL, no default): the first that holds nothing is
// refused with "<caption>不能为空！". What the text editors show is stored
// first. False after a refusal.
bool CheckRequiredFields(const QWidget *window, db::DataSet *data);

} // namespace vestra
