#pragma once
#include "monthend.h"
#include <QString>

namespace vestra {

namespace db {
class Connection;
}

// The month's costing by moving weighted average (method "3"): per product
// over every warehouse, size and colour, the running average of the opening
// (the previous closing) and the month's receipts and adjustments in date
// order values each sale and transfer of the month; the prices go into the
// sales and transfer lines and the product archive, the month's documents are
// marked costed (3), and the month is recorded in the costing history.
class MonthCosting {
public:
    explicit MonthCosting(db::Connection &connection) : m_connection(connection) {}

    // The month the next costing covers: from the end of the latest costing,
    // or the system start date when there is none (invalid without one).
    MonthPeriod nextPeriod();
    bool hasHistory();
    // The latest costed month ("" when none).
    QString latestNy();

    // The whole run is one unit of work: it writes the prices, the document
    // states, the history rows and the costed-up-to date, or nothing. Throws
    // MonthEndError (refused or failed, with the reason), MonthEndCancelled
    // (cancelled through the control), or db::DatabaseError.
    void run(const MonthPeriod &period, const QString &note, RunControl &control);
    void run(const MonthPeriod &period, const QString &note = {})
    {
        RunControl control;
        run(period, note, control);
    }

    // Throws MonthEndError when the costing of `ny` may not be deleted: it is
    // not the latest, or the month is closed.
    void checkDeletable(const QString &ny);
    // Deletes the costing of `ny` after checkDeletable, in one unit: its
    // history rows and movement copies, the costed-up-to date back to its
    // start, and every document of the month back to the state it had before
    // the costing. Cost prices written into lines and products stay. Returns
    // the deleted period.
    MonthPeriod deleteCosting(const QString &ny);

private:
    void buildMovements(const MonthPeriod &period);
    void rememberStates(const MonthPeriod &period);
    int allocate(const MonthPeriod &period, RunControl &control);
    void markDocuments(const MonthPeriod &period, const QString &state);

    db::Connection &m_connection;
};

} // namespace vestra
