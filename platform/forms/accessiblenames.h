#pragma once
#include <QString>

class QWidget;

namespace vestra::forms {

// Gives every input under root (text, number and date boxes, drop-down
// lists, memos, and buttons that show no text) that has no accessible name
// yet the name a screen reader should read for it:
//   1. the text of the label whose buddy it is;
//   2. the label beside it in its layout: the row's label in a form layout,
//      the nearest label to its left in a grid row, the label just before it
//      in a box layout (for the first input of a nested layout, the label
//      before that layout);
//   3. the title of the group box it sits in, its tool tip, or a text box's
//      placeholder text.
// Label texts lose their mnemonic '&' and a trailing colon. A name set by
// the window itself is kept. Cell editors of grids are left alone.
// The base window runs it when it is shown; the modal run for plain dialogs.
void NameInputsAfterLabels(QWidget *root);

// The label text as a name: without '&' mnemonics and a trailing colon.
QString LabelTextAsName(const QString &text);

} // namespace vestra::forms
