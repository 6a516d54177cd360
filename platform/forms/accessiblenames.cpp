/*
 * Gives each unnamed input under a root widget an accessible name taken from text near it.
 * NameInputsAfterLabels first maps each label's buddy to the label's cleaned text. It then walks
 * every child widget, skipping those already named, those needsName rejects, and those inside
 * another control. For the rest it tries the buddy map, then the layout neighbour found through
 * layoutHolding and labelBeside, then the parent group box title, the tool tip, and a line edit's
 * placeholder.
 */
#include "accessiblenames.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>

namespace vestra::forms {

namespace {

// Parts of other controls (a list's editors, a box's own buttons, a date
// box's calendar) are named by the control they belong to.
bool isPartOfAnotherControl(const QWidget *widget, const QWidget *root)
{
    // The walk includes root itself and stops only above it, so if root is, say, a combo box, its
    // own children count as its parts; a parentless root ends the walk at null.
    for (const QWidget *up = widget->parentWidget(); up && up != root->parentWidget(); up = up->parentWidget()) {
        if (qobject_cast<const QAbstractItemView *>(up) || qobject_cast<const QCalendarWidget *>(up)
            || qobject_cast<const QComboBox *>(up) || qobject_cast<const QAbstractSpinBox *>(up)
            || qobject_cast<const QLineEdit *>(up) || qobject_cast<const QTabBar *>(up)
            || qobject_cast<const QScrollBar *>(up))
            return true;
    }
    return false;
}

bool needsName(const QWidget *widget)
{
    if (qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget))
        return true;
    // A button with a text is read by its text.
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return LabelTextAsName(button->text()).isEmpty();
    return false;
}

QString labelText(const QWidget *widget)
{
    const auto *label = qobject_cast<const QLabel *>(widget);
    return label ? LabelTextAsName(label->text()) : QString();
}

// The layout under parent (at any depth) that holds the item, or null.
QLayout *layoutHolding(QLayout *layout, QLayoutItem *item, const QWidget *widget, int *index)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *at = layout->itemAt(i);
        // A match is made by widget or by item (nameFromLayout passes only the widget); the search
        // goes depth first, and index is the position within the layout returned, not the top one.
        if ((widget && at->widget() == widget) || (item && at == item)) {
            *index = i;
            return layout;
        }
        if (QLayout *inner = at->layout()) {
            if (QLayout *found = layoutHolding(inner, item, widget, index))
                return found;
        }
    }
    return nullptr;
}

// The label beside the item at index of the layout (see the header).
QString labelBeside(QLayout *layout, int index)
{
    while (layout) {
        QLayoutItem *item = layout->itemAt(index);
        if (auto *form = qobject_cast<QFormLayout *>(layout)) {
            int row = -1;
            QFormLayout::ItemRole role = QFormLayout::LabelRole;
            form->getItemPosition(index, &row, &role);
            // Only a field-role item takes its row's label; a label-role or spanning item, or one
            // not found (row -1), gets nothing.
            if (row < 0 || role != QFormLayout::FieldRole)
                return {};
            QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole);
            return label ? labelText(label->widget()) : QString();
        }
        if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            // Looks left from the item's column. Cells the item itself spans are skipped, and so
            // are empty cells. The first widget met decides: a non-label yields an empty name. A
            // nested layout ends the search, and a grid never looks at its outer layout.
            for (int left = column - 1; left >= 0; --left) {
                QLayoutItem *cell = grid->itemAtPosition(row, left);
                if (!cell || cell == item)
                    continue;
                if (cell->widget())
                    return labelText(cell->widget());
                if (cell->layout())
                    return {};
            }
            return {};
        }
        // A box layout: the label just before it (spacing skipped); for the
        // first item, the label before the layout itself.
        for (int before = index - 1; before >= 0; --before) {
            QLayoutItem *previous = layout->itemAt(before);
            if (previous->spacerItem())
                continue;
            return previous->widget() ? labelText(previous->widget()) : QString();
        }
        // A nested layout's parent is its outer layout; the top layout's parent is a widget, so
        // the cast fails there. The loop then repeats on the outer layout, whose own form, grid or
        // box rules apply. For example, an input first in a row layout placed in a form's field
        // role gets that row's label.
        auto *outer = qobject_cast<QLayout *>(layout->parent());
        if (!outer)
            return {};
        int outerIndex = -1;
        for (int i = 0; i < outer->count(); ++i)
            if (outer->itemAt(i) == layout)
                outerIndex = i;
        if (outerIndex < 0)
            return {};
        layout = outer;
        index = outerIndex;
    }
    return {};
}

QString nameFromLayout(QWidget *widget)
{
    QWidget *parent = widget->parentWidget();
    if (!parent)
        return {};
    int index = -1;
    QLayout *layout = layoutHolding(parent->layout(), nullptr, widget, &index);
    return layout ? labelBeside(layout, index) : QString();
}

} // namespace

QString LabelTextAsName(const QString &text)
{
    QString name;
    name.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&Name" becomes "Name" and "R&&D" becomes "R&D"; a trailing lone '&' is dropped.
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                name += text.at(++i);
            continue;
        }
        name += text.at(i);
    }
    name = name.trimmed();
    // Trimming comes first so "Name: " loses its colon; repeated colons, ASCII or full-width, all
    // go; the final trim handles "Name :".
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A)))
        name.chop(1);
    return name.trimmed();
}

void NameInputsAfterLabels(QWidget *root)
{
    if (!root)
        return;
    QHash<const QWidget *, QString> buddies;
    // If two labels share a buddy, the later one in findChildren order replaces the earlier.
    for (QLabel *label : root->findChildren<QLabel *>()) {
        const QString text = LabelTextAsName(label->text());
        if (label->buddy() && !text.isEmpty())
            buddies.insert(label->buddy(), text);
    }
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->accessibleName().isEmpty() || !needsName(widget) || isPartOfAnotherControl(widget, root))
            continue;
        QString name = buddies.value(widget);
        if (name.isEmpty())
            name = nameFromLayout(widget);
        if (name.isEmpty())
            if (const auto *box = qobject_cast<const QGroupBox *>(widget->parentWidget()))
                name = LabelTextAsName(box->title());
        if (name.isEmpty())
            name = LabelTextAsName(widget->toolTip());
        if (name.isEmpty())
            if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
                name = edit->placeholderText().trimmed();
        if (!name.isEmpty())
            widget->setAccessibleName(name);
    }
}

} // namespace vestra::forms
