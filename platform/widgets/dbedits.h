#pragma once
#include "dataaware.h"
#include "platform/db/datasource.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>


namespace vestra::widgets {

// The binding every data-aware editor shares: which field of which data
// source it shows, when it must show the field again, when it may take
// typing, and when it must store what was typed.
//
// Auto-edit: with the source's auto-edit on, the first change typed into a
// browsing record puts the dataset into Edit; with it off the editor is
// read-only until the window starts editing.
class FieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit FieldDataLink(QObject *parent = nullptr);
    ~FieldDataLink() override;

    db::DataSource *dataSource() const { return m_source; }
    void setDataSource(db::DataSource *source);
    QString dataField() const { return m_fieldName; }
    void setDataField(const QString &name);

    // Null while unbound, closed (fields not defined) or without such a field.
    db::Field *field() const;
    // The editor shows data (bound, enabled source, active dataset).
    bool isActive() const;
    // Typing is allowed now: the dataset is editing, or browsing with
    // auto-edit on; and the field is writable.
    bool canModify() const;
    // Before the editor changes its text: starts editing (auto-edit).
    // Returns whether the editor's change may stand.
    bool edit();
    // The editor's text differs from the field's value.
    void setModified(bool modified) { m_modified = modified; }
    bool isModified() const { return m_modified; }

Q_SIGNALS:
    // Show the field's value again (scroll, data change, rebinding).
    void dataChanged();
    // Read-only or enabled state may have changed.
    void editingChanged();
    // Store the typed value into the field now (before a post).
    void updateData();

private:
    void connectSource();
    void onDataChanged(db::Field *field);

    QPointer<db::DataSource> m_source;
    QString m_fieldName;
    bool m_modified = false;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_dataConnection;
    QMetaObject::Connection m_updateConnection;
    QMetaObject::Connection m_destroyedConnection;
};

// A one-line text editor on a field: upper-case option, maximum length from
// the field's size, read-only while the dataset browses with auto-edit off.
// Writes the text when editing finishes and before the record is posted.
class DBTextEdit : public QLineEdit, public DataAwareEditor {
    Q_OBJECT
public:
    explicit DBTextEdit(QWidget *parent = nullptr);

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString &name);
    QString dataField() const { return m_link.dataField(); }
    db::Field *boundField() const override { return m_link.field(); }

    // Typed letters become capitals (codes are stored upper-case).
    void setUpperCase(bool upper);
    bool isUpperCase() const { return m_upperCase; }

    // Stores the text into the field when it was changed; throws what the
    // field throws for a value it refuses.
    void updateRecord();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    class UpperCaseValidator;
    void showField();
    void updateEditing();
    void onTextEdited();

    FieldDataLink m_link;
    UpperCaseValidator *m_upperValidator = nullptr;
    bool m_upperCase = false;
};

// A multi-line text editor on a field (remarks).
class DBMemo : public QPlainTextEdit, public DataAwareEditor {
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString &name);
    QString dataField() const { return m_link.dataField(); }
    db::Field *boundField() const override { return m_link.field(); }
    void updateRecord();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    void updateEditing();
    void onTextChanged();

    FieldDataLink m_link;
    bool m_showing = false;
};

// A check box on a Bool (or 0/1 integer) field; NULL shows unchecked.
// Its caption is the window's to set (from the field's display label).
class DBCheckBox : public QCheckBox, public DataAwareEditor {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString &name);
    QString dataField() const { return m_link.dataField(); }
    db::Field *boundField() const override { return m_link.field(); }

protected:
    // A click writes at once, when the record may be changed.
    void nextCheckState() override;

private:
    void showField();

    FieldDataLink m_link;
};

// A date editor on a DateTime field with a calendar pop-up. NULL shows
// blank; clearing the text (Delete) writes NULL.
class DBDateEdit : public QDateEdit, public DataAwareEditor {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget *parent = nullptr);

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString &name);
    QString dataField() const { return m_link.dataField(); }
    db::Field *boundField() const override { return m_link.field(); }
    void updateRecord();

    // The date shown; null when the field is NULL.
    QDate shownDate() const;

    // Offers a "今天" button in the calendar drop-down, and writes today's
    // date (as the function tells it) where the user left the box empty.
    void setToday(std::function<QDate()> today);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    void updateEditing();
    void onDateChanged();
    void showDate(const QDate &date);

    FieldDataLink m_link;
    bool m_showing = false;
    std::function<QDate()> m_today;
};

// A drop-down list on a key field: lists the list field of a lookup
// dataset, shows the entry whose key field equals the bound field's value,
// and writes that key when the user picks an entry.
class DBLookupComboBox : public QComboBox, public DataAwareEditor {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);
    ~DBLookupComboBox() override;

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString &name);
    QString dataField() const { return m_link.dataField(); }
    db::Field *boundField() const override { return m_link.field(); }

    // The rows offered; re-read whenever that dataset is reopened or changed.
    void setListDataSet(db::DataSet *list);
    db::DataSet *listDataSet() const { return m_list; }
    void setKeyField(const QString &name);
    QString keyField() const { return m_keyField; }
    void setListField(const QString &name);
    QString listField() const { return m_listField; }

    // The key of the entry shown; invalid when none.
    QVariant currentKey() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void showPopup() override;

private:
    class ListWatcher;
    void reloadList();
    void showField();
    void onActivated(int index);
    int indexOfKey(const QVariant &key) const;

    FieldDataLink m_link;
    QPointer<db::DataSet> m_list;
    std::unique_ptr<ListWatcher> m_watcher;
    QString m_keyField;
    QString m_listField;
    bool m_showing = false;
};

// A text editor with a "…" button at its right end; the button emits
// buttonClicked (the window opens a picker and writes the chosen value).
class DBButtonEdit : public DBTextEdit {
    Q_OBJECT
public:
    explicit DBButtonEdit(QWidget *parent = nullptr);

    QAction *buttonAction() const { return m_button; }

Q_SIGNALS:
    void buttonClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAction *m_button;
};

} // namespace vestra::widgets
