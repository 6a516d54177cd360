/*
 * Finds the data-aware editor bound to a field among a window's descendants, names the field by
 * the text of that editor's buddy label, and refuses the field by showing a message and focusing
 * its editor. CheckRequiredFields uses these helpers to refuse the first empty required field of a
 * data set being edited.
 */
#include "fieldrefusal.h"
#include "common/sqltext.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/db/schemaloader.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dataaware.h"
#include "platform/widgets/dbedits.h"
#include <QLabel>

namespace vestra {

QWidget *EditorOf(const QWidget *window, const db::Field *field)
{
    if (!field)
        return nullptr;
    // Searches every descendant widget and returns the first one whose bound field is this exact
    // field object.
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        const auto *editor = dynamic_cast<const widgets::DataAwareEditor *>(widget);
        if (editor && editor->boundField() == field)
            return widget;
    }
    return nullptr;
}

QString LabelOfField(const QWidget *window, const db::Field *field)
{
    if (QWidget *editor = EditorOf(window, field)) {
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->buddy() != editor)
                continue;
            QString text = label->text();
            // "&Name: " becomes "Name": the ampersand is removed, then trailing colons, full-width
            // colons and spaces are chopped one by one.
            text.remove(QLatin1Char('&'));
            while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)) || text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            // A label left empty is skipped, and the search moves on to another buddy label or to
            // the display label.
            if (!text.isEmpty())
                return text;
        }
    }
    return field ? field->displayLabel() : QString();
}

void RefuseField(const QWidget *window, const db::Field *field, const QString &message, bool asError)
{
    if (asError)
        forms::showError(message);
    else
        forms::ShowInfo(message);
    // A disabled editor cannot take the focus, so the user only sees the message.
    if (QWidget *editor = EditorOf(window, field); editor && editor->isEnabled())
        editor->setFocus();
}

bool CheckRequiredFields(const QWidget *window, db::DataSet *data)
{
    // A data set that is not being edited has nothing to check, and the check passes.
    if (!data || !data->isActive() || !data->isEditing())
        return true;
    // The columns as the schema declares them: every shop's tables are made from it.
    const db::TableDef *table = db::shippedSchema().table(TableOfSql(data->sql()));
    // A table not found in the shipped schema passes the check.
    if (!table)
        return true;
    QStringList required;
    for (const db::ColumnDef &column : table->columns)
        if (column.notNull && column.defaultValue.isEmpty() && !column.identity)
            required.append(column.name);
    // What the editors show is what the user means, even before they lose the focus.
    for (widgets::DBTextEdit *edit : window->findChildren<widgets::DBTextEdit *>())
        if (edit->boundField() && &edit->boundField()->dataSet() == data)
            edit->updateRecord();
    for (int i = 0; i < data->fieldCount(); ++i) {
        const db::Field *field = data->field(i);
        // Only data fields count, not lookup or calculated ones, and their origin column is
        // matched against the required names without case.
        if (field->kind() != db::FieldKind::Data || !required.contains(field->originColumn(), Qt::CaseInsensitive))
            continue;
        // A field with no editor in the window is skipped, since the user has no way to fill it
        // there.
        if (!EditorOf(window, field) || !field->asString().trimmed().isEmpty())
            continue;
        RefuseField(window, field, LabelOfField(window, field) + QStringLiteral("不能为空！"));
        return false;
    }
    return true;
}

} // namespace vestra
