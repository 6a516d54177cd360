#pragma once
#include <QDate>
#include <QString>

namespace vestra {

namespace db {
class Connection;
}

// Months of the month-end chain that take no more documents: a costed month
// (成本核算与分摊) has its cost prices in the sales and transfer lines and
// its documents marked costed, a closed month (存货月结帐) its stock frozen.
// A receipt, sale, transfer, stocktaking or adjustment dated in such a month
// is refused, new or modified or deleted, until the costing (and the
// closing) of that month is deleted again.

// The advisory lock that keeps the month-end runs apart (and the document
// saves from a run in progress) on PostgreSQL.
inline constexpr const char *MonthEndLockName = "vestra:monthend";

// The month (ny) a date falls in when that month is costed or closed, and
// whether it is costed; empty while the month is open.
struct ClosedMonth {
    QString ny;
    bool costed = false;
    bool isClosed() const { return !ny.isEmpty(); }
};
ClosedMonth ClosedMonthOf(db::Connection &connection, const QDate &date);

// The refusal of a document dated `date` in that month.
QString ClosedMonthMessage(const ClosedMonth &month, const QDate &date);

// Inside a unit of work: waits for a costing or closing in progress to end
// (or fails after the lock wait), and keeps the next one from starting until
// the unit ends. Take it before anything a run locks (document rows): a run
// holding the lock waits for those.
void WaitForMonthEnd(db::Connection &connection);

// Refuses (forms::Refusal) when one of the dates falls in a costed or
// closed month; invalid dates are skipped.
void RefuseClosedMonths(db::Connection &connection, const QDate &date, const QDate &savedDate = {});

// Inside a document's unit of work: WaitForMonthEnd, then RefuseClosedMonths.
void CheckMonthsOpen(db::Connection &connection, const QDate &date, const QDate &savedDate = {});

} // namespace vestra
