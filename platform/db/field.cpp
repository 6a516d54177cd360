#include "field.h"
#include "dataset.h"
#include "errors.h"
#include <cmath>

namespace vestra::db {

namespace {

QString quoted(const QString &text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

[[noreturn]] void refuse(const QVariant &value, const QString &what, const QString &fieldName)
{
    QString message = quoted(value.toString()) + QStringLiteral("不是有效的") + what;
    if (!fieldName.isEmpty())
        message += QStringLiteral("（字段 ") + fieldName + QStringLiteral("）");
    throw DatabaseError(message);
}

bool isBlankText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty();
}

std::optional<bool> boolOfText(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"1" || t == u"t" || t == u"yes" || t == u"y" || t == u"是")
        return true;
    if (t == u"false" || t == u"0" || t == u"f" || t == u"no" || t == u"n" || t == u"否")
        return false;
    return std::nullopt;
}

QDateTime dateTimeOfText(const QString &text)
{
    static const char *const formats[] = {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-ddThh:mm:ss",
                                          "yyyy-MM-ddThh:mm:ss.zzz", "yyyy-MM-dd hh:mm", "yyyy-MM-dd",
                                          "yyyy/MM/dd hh:mm:ss", "yyyy/MM/dd", "yyyyMMdd"};
    const QString t = text.trimmed();
    for (const char *format : formats) {
        const QDateTime at = QDateTime::fromString(t, QLatin1String(format));
        if (at.isValid())
            return at;
        const QDate day = QDate::fromString(t, QLatin1String(format));
        if (day.isValid())
            return QDateTime(day, QTime(0, 0));
    }
    return {};
}

} // namespace

DataSet *Field::lookupDataSet() const
{
    return m_lookupDataSet.data();
}

void Field::addLookupCondition(const QString &lookupField, const QVariant &value)
{
    m_lookupConditionFields.append(lookupField);
    m_lookupConditionValues.append(value);
}

QVariant Field::value() const
{
    return m_dataSet->fieldValue(*this);
}

void Field::setValue(const QVariant &value)
{
    m_dataSet->setFieldValue(*this, value);
}

QVariant Field::oldValue() const
{
    return m_dataSet->fieldOldValue(*this);
}

QString Field::asString() const
{
    return textOf(value(), m_type);
}

Decimal Field::asDecimal() const
{
    return Decimal::fromVariant(value());
}

qint64 Field::asInteger() const
{
    const QVariant v = value();
    if (m_type == FieldType::Decimal)
        return v.isValid() ? v.value<Decimal>().roundTo(0).truncated() : 0;
    if (m_type == FieldType::Float)
        return qint64(std::llround(v.toDouble()));
    return v.toLongLong();
}

bool Field::asBool() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QString)
        return boolOfText(v.toString()).value_or(false);
    if (m_type == FieldType::Decimal)
        return v.isValid() && !v.value<Decimal>().isZero();
    return v.toBool();
}

double Field::asFloat() const
{
    return value().toDouble();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QString)
        return dateTimeOfText(v.toString());
    return v.toDateTime();
}

QString Field::displayText() const
{
    return displayTextOf(value(), m_type, m_displayFormat);
}

QVariant Field::convert(const QVariant &value, FieldType type, const QString &fieldName)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (type != FieldType::String && type != FieldType::Memo && type != FieldType::Other && isBlankText(value))
        return {};
    const bool isDecimal = value.metaType() == QMetaType::fromType<Decimal>();
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        if (value.typeId() == QMetaType::QString)
            return value;
        if (isDecimal)
            return value.value<Decimal>().toString();
        return textOf(value, value.typeId() == QMetaType::QDateTime ? FieldType::DateTime : FieldType::Other);
    case FieldType::Integer: {
        bool ok = false;
        if (value.typeId() == QMetaType::Bool)
            return QVariant(qlonglong(value.toBool() ? 1 : 0));
        const qlonglong whole = value.toLongLong(&ok);
        if (ok && value.typeId() != QMetaType::Double && !isDecimal)
            return QVariant(whole);
        const Decimal d = Decimal::fromVariant(value, &ok);
        if (!ok || d.raw() % Decimal::Scale != 0)
            refuse(value, QStringLiteral("整数"), fieldName);
        return QVariant(qlonglong(d.truncated()));
    }
    case FieldType::Bool:
        if (value.typeId() == QMetaType::QString) {
            if (const auto b = boolOfText(value.toString()))
                return QVariant(*b);
            refuse(value, QStringLiteral("逻辑值"), fieldName);
        }
        if (isDecimal)
            return QVariant(!value.value<Decimal>().isZero());
        return QVariant(value.toBool());
    case FieldType::Decimal: {
        bool ok = false;
        Decimal d;
        try {
            d = Decimal::fromVariant(value, &ok);
        } catch (const std::exception &) {
            ok = false;
        }
        if (!ok)
            refuse(value, QStringLiteral("数值"), fieldName);
        return d.toVariant();
    }
    case FieldType::Float: {
        bool ok = false;
        const double d = isDecimal ? value.value<Decimal>().toDouble() : value.toDouble(&ok);
        if (!isDecimal && !ok)
            refuse(value, QStringLiteral("数值"), fieldName);
        return QVariant(d);
    }
    case FieldType::DateTime: {
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        if (value.typeId() == QMetaType::QDate)
            return QVariant(QDateTime(value.toDate(), QTime(0, 0)));
        const QDateTime at = value.typeId() == QMetaType::QString ? dateTimeOfText(value.toString()) : value.toDateTime();
        if (!at.isValid())
            refuse(value, QStringLiteral("日期时间"), fieldName);
        return QVariant(at);
    }
    case FieldType::Other:
        break;
    }
    return value;
}

QString Field::textOf(const QVariant &value, FieldType type)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    switch (type) {
    case FieldType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case FieldType::DateTime: {
        const QDateTime at = value.toDateTime();
        if (at.time() == QTime(0, 0))
            return at.toString(QStringLiteral("yyyy-MM-dd"));
        return at.toString(at.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    default:
        break;
    }
    if (value.typeId() == QMetaType::QDateTime)
        return textOf(value, FieldType::DateTime);
    return value.toString();
}

QString Field::displayTextOf(const QVariant &value, FieldType type, const QString &format)
{
    if (format.isEmpty() || !value.isValid() || value.isNull())
        return textOf(value, type);
    switch (type) {
    case FieldType::Decimal:
    case FieldType::Integer:
    case FieldType::Float:
        try {
            return formatDecimal(Decimal::fromVariant(value), format);
        } catch (const std::exception &) {
            return textOf(value, type); // beyond the range of a money value
        }
    case FieldType::DateTime:
        return value.toDateTime().toString(format);
    default:
        return textOf(value, type);
    }
}

} // namespace vestra::db
