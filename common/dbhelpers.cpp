#include "dbhelpers.h"
#include "codehelpers.h"
#include "udmpublic.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

namespace vestra {

db::Connection &SharedConnection()
{
    if (!DMPublic || !DMPublic->ADCNN)
        throw db::DatabaseError(QStringLiteral("没有数据库连接。"));
    return *DMPublic->ADCNN;
}

std::unique_ptr<db::DataSet> OpenSql(const QString &statement)
{
    auto query = std::make_unique<db::DataSet>(&SharedConnection());
    query->setSql(statement);
    query->open();
    return query;
}

bool ExecSql(const QString &statement)
{
    try {
        SharedConnection().exec(statement);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void FlushDataSet(db::DataSet *dataSet)
{
    if (!dataSet || !dataSet->isActive())
        return;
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
    const auto query = OpenSql(QStringLiteral(" Select Max(%1) From %2 where %1 like %3")
                                   .arg(field, table, db::QuotedStr(dateCode + QLatin1Char('%'))));
    const QString largest = query->field(0)->asString().trimmed();
    if (largest.isEmpty())
        return dateCode + QStringLiteral("0001");

    bool isNumber = false;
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
        ExecSql(QStringLiteral("update %1 set %2=%3 where %2=%4")
                    .arg(table, column, db::QuotedStr(newValue), db::QuotedStr(oldValue)));
    }
}

} // namespace vestra
