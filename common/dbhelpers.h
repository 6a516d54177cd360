#pragma once
#include "platform/forms/messages.h"
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace vestra {

namespace db {
class Connection;
class DataSet;
}

// Statements over the shared connection (DMPublic->ADCNN). Without a
// connection every helper that needs one throws db::DatabaseError.

// Values a user typed or chose go into a statement through `:name`
// placeholders and params ({"code", text}): the connection writes each in
// through its one quoting path (text quoted with single quotes doubled,
// numbers plain, NULL for an invalid value), never by joining text.

// Opens a new dataset on the statement; the caller owns it. Errors propagate.
std::unique_ptr<db::DataSet> OpenSql(const QString &statement, const QVariantMap &params = {});
// Runs the statement; false on any error, without a message. For batch runs
// whose single failures do not matter.
bool ExecSql(const QString &statement, const QVariantMap &params = {});
// The first value of the statement's first row, as the driver gives it;
// an invalid QVariant when there is no row. Errors propagate.
QVariant ScalarSql(const QString &statement, const QVariantMap &params = {});
// Whether the statement has a row; the server stops at the first one.
// Errors propagate.
bool ExistsSql(const QString &statement, const QVariantMap &params = {});
// The information box captioned "提示".
using forms::ShowInfo;
// Writes what a dataset holds back: every pending change of a batch
// dataset, the record being edited of an optimistic one. Null is fine.
void FlushDataSet(db::DataSet *dataSet);

// The shared connection; throws db::DatabaseError when there is none.
db::Connection &SharedConnection();

// The server's clock.
QDateTime ServerNow();
// The server's date as yyyymmdd.
QString ServerDateCode();
// The next document number of the day in table.field: the date code and a
// four-digit serial, one above the day's largest, from 0001. An empty field
// name gives "" and runs nothing.
// When the day's serials are used up (9999) it shows
// "今天的单据号已用完（9999），不能再新增单据！" and throws db::Abort, rather
// than handing out a number of the next day. A largest number that is no
// number throws db::DatabaseError.
QString NextDocNo(const QString &table, const QString &field);
// The next number of the day given as yyyymmdd (a document keeps its own day
// when it is renumbered); the same refusals as NextDocNo.
QString NextDocNoOfDay(const QString &table, const QString &field, const QString &dateCode);

// Replaces a code value in every table that has the column, except
// exceptTable. Each table on its own; a failing table is skipped.
void RenameCodeEverywhere(const QString &oldValue, const QString &newValue, const QString &column,
                          const QString &exceptTable);

// The two kinds of business partner in khcsda. One code may be used once as
// a customer and once as a supplier, so every partner name is looked up with
// its kind (khcsflag).
enum class Partner { Customer, Supplier };
// The khcsflag of the kind: "1" customers, "2" suppliers.
QString PartnerFlag(Partner kind);
// The name of the partner of the kind whose code the expression gives, as a
// sub-select: "(select mc from khcsda where khcsflag='2' and khcsdh=P.gysdh)".
QString PartnerNameSql(const QString &codeExpression, Partner kind);

} // namespace vestra
