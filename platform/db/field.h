#pragma once
#include "decimal.h"
#include "errors.h"
#include "event.h"
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace vestra::db {

class DataSet;
class Field;

// A value a field does not take: beyond its column's range or length, or a
// calculation it starts (a line's amount) that goes beyond its own. The
// message says what is allowed; the field keeps its old value.
class FieldValueError : public DatabaseError {
public:
    FieldValueError(const Field &field, const QString &message) : DatabaseError(message), m_field(&field) {}
    const Field *field() const { return m_field; }

private:
    const Field *m_field;
};

// The kinds of values a field holds. Each has one canonical QVariant form:
// String/Memo QString, Integer qlonglong, Bool bool, Decimal Decimal,
// Float double, DateTime QDateTime; Other keeps what the driver gave.
enum class FieldType { String, Memo, Integer, Bool, Decimal, Float, DateTime, Other };

enum class FieldKind {
    Data,       // a column of the statement
    Lookup,     // a value looked up in another dataset by key fields of this one
    Calculated, // set by the dataset's onCalcFields for every record
};

// One column of a dataset. Values are read from and written to the dataset's
// current record; a field holds no data of its own. Fields belong to their
// dataset and live as long as it does (closing keeps them, with their labels).
class Field {
public:
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    DataSet &dataSet() const { return *m_dataSet; }
    int index() const { return m_index; }
    QString name() const { return m_name; }
    FieldType type() const { return m_type; }
    FieldKind kind() const { return m_kind; }

    // The caption grids and labels show; the name when none was given.
    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    // Maximum characters of a text field (0: unknown); the editors enforce it.
    int size() const { return m_size; }
    void setSize(int size) { m_size = size; }
    bool isReadOnly() const { return m_readOnly || m_kind == FieldKind::Lookup; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // A required field must not be NULL when the record is posted.
    bool isRequired() const { return m_required; }
    void setRequired(bool required) { m_required = required; }
    // Numbers: the largest magnitude the field's column takes and the places
    // it keeps (decimal(12,2): 9999999999.99 and 2), from the column's
    // declared type; no limit when unknown (scale() < 0). A value beyond it is
    // refused as it is set; typed text with more places is rounded as the
    // column rounds it (halves away from zero), so the value shown is the
    // value stored.
    std::optional<Decimal> maximum() const { return m_maximum; }
    int scale() const { return m_scale; }
    void setRange(std::optional<Decimal> maximum, int scale)
    {
        m_maximum = maximum;
        m_scale = scale;
    }
    // The range of a column of that declared type ("decimal", 12, 2; "int").
    void setRangeOfColumn(const QString &sqlType, int precision, int scale);
    // Display format of numbers, e.g. "0.00" or "#,##0.00" (see formatDecimal).
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }

    // The base-table column this field is written to; empty for computed
    // columns, lookup and calculated fields, which are never written.
    QString originColumn() const { return m_origin; }

    // Value of the current record (the edit buffer while editing); an
    // invalid QVariant for NULL.
    QVariant value() const;
    // Converts to the field's type; throws DatabaseError when the text or
    // value does not fit, or when the dataset is not being edited. An empty
    // text sets a non-text field to NULL.
    void setValue(const QVariant &value);
    // The value as last read from (or written to) the database.
    QVariant oldValue() const;
    bool isNull() const { return !value().isValid(); }
    void clear() { setValue(QVariant()); }

    QString asString() const;
    void setAsString(const QString &text) { setValue(text); }
    Decimal asDecimal() const;
    void setAsDecimal(Decimal value) { setValue(value.toVariant()); }
    qint64 asInteger() const;
    void setAsInteger(qint64 value) { setValue(QVariant(value)); }
    bool asBool() const;
    void setAsBool(bool value) { setValue(QVariant(value)); }
    double asFloat() const;
    void setAsFloat(double value) { setValue(QVariant(value)); }
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime &value) { setValue(QVariant(value)); }
    // Text for grids and labels: numbers in the display format.
    QString displayText() const;

    // Called after the value changed (editing, not loading).
    Event<Field &> onChange;
    // Called with the new value before it is stored; throw (Abort or
    // DatabaseError) to refuse it.
    Event<Field &, const QVariant &> onValidate;

    // Lookup fields: keyFields of this dataset are matched with
    // lookupKeyFields of lookupDataSet; the value is its lookupResultField.
    QStringList keyFields() const { return m_keyFields; }
    DataSet *lookupDataSet() const;
    QStringList lookupKeyFields() const { return m_lookupKeyFields; }
    QString lookupResultField() const { return m_lookupResultField; }
    // Lookup fields: only rows of lookupDataSet whose field lookupField holds
    // value count, e.g. the partners of one kind in a list of both kinds.
    void addLookupCondition(const QString &lookupField, const QVariant &value);

    // The canonical form of a value for a field of the given type (see
    // FieldType); throws DatabaseError naming the field when it does not fit.
    static QVariant convert(const QVariant &value, FieldType type, const QString &fieldName = {});
    // Text of a canonical value (asString, display without format).
    static QString textOf(const QVariant &value, FieldType type);
    static QString displayTextOf(const QVariant &value, FieldType type, const QString &format);

    // The canonical form of a value set to this field (see convert), refused
    // with a FieldValueError when it is beyond the column's range or length;
    // text typed with more places than the column keeps is rounded as the
    // column rounds it.
    QVariant checkedValue(const QVariant &given) const;

private:
    friend class DataSet;
    Field(DataSet *dataSet, const QString &name, FieldType type, FieldKind kind)
        : m_dataSet(dataSet), m_name(name), m_type(type), m_kind(kind) {}

    DataSet *m_dataSet;
    int m_index = -1;
    QString m_name;
    FieldType m_type;
    FieldKind m_kind;
    QString m_displayLabel;
    bool m_visible = true;
    int m_size = 0;
    bool m_readOnly = false;
    bool m_required = false;
    QString m_displayFormat;
    std::optional<Decimal> m_maximum;
    int m_scale = -1;
    QString m_origin;
    int m_column = -1; // column of the record store, -1 for lookup fields

    QStringList m_keyFields;
    QPointer<DataSet> m_lookupDataSet; // the lookup module may be recreated
    QStringList m_lookupKeyFields;
    QString m_lookupResultField;
    QStringList m_lookupConditionFields;
    QVariantList m_lookupConditionValues;
};

} // namespace vestra::db
