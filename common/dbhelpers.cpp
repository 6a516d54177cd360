/*
 * Runs statements over the shared connection held by DMPublic. OpenSql hands back an open dataset,
 * ScalarSql and ExistsSql read a single forward-only row, and ExecSql swallows errors. Document
 * numbers combine the server's date with one more than the day's largest number in the table. The
 * file also renames a code across tables and builds partner-name sub-selects.
 */
#include "dbhelpers.h"
#include "codehelpers.h"
#include "udmpublic.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include <QSqlQuery>

namespace vestra {

db::Connection &SharedConnection()
{
    if (!DMPublic || !DMPublic->ADCNN)
        throw db::DatabaseError(QStringLiteral("没有数据库连接。"));
    return *DMPublic->ADCNN;
}

std::unique_ptr<db::DataSet> OpenSql(const QString &statement, const QVariantMap &params)
{
    auto query = std::make_unique<db::DataSet>(&SharedConnection());
    query->setSql(statement);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query->setParam(it.key(), it.value());
    query->open();
    return query;
}

bool ExecSql(const QString &statement, const QVariantMap &params)
{
    try {
        SharedConnection().exec(statement, params);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QVariant ScalarSql(const QString &statement, const QVariantMap &params)
{
    QSqlQuery query = SharedConnection().execForwardOnly(statement, params);
    return query.next() ? query.value(0) : QVariant();
}

bool ExistsSql(const QString &statement, const QVariantMap &params)
{
    // The wrapper always returns exactly one row, 1 or 0, and lets the server stop at the
    // statement's first row.
    QSqlQuery query = SharedConnection().execForwardOnly(
        // On lines of its own: a comment at the end of the statement ends with its line.
        QStringLiteral("select case when exists (\n") + statement + QStringLiteral("\n) then 1 else 0 end"), params);
    return query.next() && query.value(0).toInt() == 1;
}

void FlushDataSet(db::DataSet *dataSet)
{
    if (!dataSet || !dataSet->isActive())
        return;
    // Does nothing for a null or inactive dataset; a non-batch dataset is posted only while it is
    // being edited.
    if (dataSet->lockMode() == db::LockMode::Batch)
        dataSet->updateBatch(); // posts the record being edited first
    else if (dataSet->isEditing())
        dataSet->post();
}

QDateTime ServerNow()
{
    const std::unique_ptr<db::DataSet> query = OpenSql(QStringLiteral("Select GetDate()"));
    return query->field(0)->asDateTime();
}

QString ServerDateCode()
{
    const QDate today = ServerNow().date();
    // Month 3 and day 5 become "03" and "05", so the code always has eight digits.
    return QString::number(today.year()) + TwoDigits(today.month()) + TwoDigits(today.day());
}

QString NextDocNo(const QString &table, const QString &field)
{
    if (field.isEmpty())
        return {};
    return NextDocNoOfDay(table, field, ServerDateCode());
}

QString NextDocNoOfDay(const QString &table, const QString &field, const QString &dateCode)
{
    // Table and field are put into the text itself; only the day pattern, the date code followed
    // by %, is bound as a parameter.
    const QString largest = ScalarSql(QStringLiteral(" Select Max(%1) From %2 where %1 like :day").arg(field, table),
                                      {{QStringLiteral("day"), QString(dateCode + QLatin1Char('%'))}})
                                .toString()
                                .trimmed();
    // For a date code D with no numbers yet that day, the result is D followed by 0001.
    if (largest.isEmpty())
        return dateCode + QStringLiteral("0001");

    bool isNumber = false;
    // The whole number, date included, is parsed and incremented: D0042 becomes D0043.
    const qulonglong next = largest.toULongLong(&isNumber) + 1;
    if (!isNumber)
        throw db::DatabaseError(QStringLiteral("单据号“%1”不是数字，无法生成新的单据号。").arg(largest));
    const QString number = QString::number(next);
    // 9999 + 1 would carry into the date and give tomorrow's (or a later
    // day's) numbers, which another day's documents would then collide with.
    if (!number.startsWith(dateCode)) // said once the action has unwound (it may run inside a save)
        throw forms::Refusal(QStringLiteral("今天的单据号已用完（9999），不能再新增单据！"));
    return number;
}

void RenameCodeEverywhere(const QString &oldValue, const QString &newValue, const QString &column,
                          const QString &exceptTable)
{
    const QStringList tables = SharedConnection().tablesWithColumn(column);
    for (const QString &table : tables) {
        if (table.compare(exceptTable, Qt::CaseInsensitive) == 0)
            continue;
        // Because ExecSql swallows errors, one failing table does not stop the rest.
        ExecSql(QStringLiteral("update %1 set %2=:new where %2=:old").arg(table, column),
                {{QStringLiteral("new"), newValue}, {QStringLiteral("old"), oldValue}});
    }
}

QString PartnerFlag(Partner kind)
{
    return kind == Partner::Customer ? QStringLiteral("1") : QStringLiteral("2");
}

QString PartnerNameSql(const QString &codeExpression, Partner kind)
{
    // The code expression is inserted as SQL text, such as a column P.gysdh, not bound as a value.
    return QStringLiteral("(select mc from khcsda where khcsflag='") + PartnerFlag(kind) + QStringLiteral("' and khcsdh=")
           + codeExpression + QLatin1Char(')');
}

} // namespace vestra
