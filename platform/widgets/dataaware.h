#pragma once

namespace vestra::db {
class Field;
}

namespace vestra::widgets {

// An editor bound to one field of a dataset (text, memo, date, check box,
// lookup combo box, button edit). Windows caption a label from the display
// label of its buddy's field through this interface.
class DataAwareEditor {
public:
    virtual ~DataAwareEditor() = default;
    // The bound field, or null while the editor is not bound or its dataset
    // does not have the field.
    virtual db::Field *boundField() const = 0;
};

} // namespace vestra::widgets
