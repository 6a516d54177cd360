#pragma once
#include "monthend.h"
#include <QString>

namespace vestra {

namespace db {
class Connection;
}

// The month-end closing: freezes one month of stock per warehouse × product ×
// size × colour into the monthly stock table cpykc (opening from the previous
// month, the month's receipts, sales at cost, adjustments, transfers at cost,
// closing quantity, value and average price) and records it in ckyjls.
class MonthClosing {
public:
    explicit MonthClosing(db::Connection &connection) : m_connection(connection) {}

    // The month the next closing covers: from the end of the latest closing,
    // or the system start date when there is none (invalid without one).
    MonthPeriod nextPeriod();
    bool hasHistory();
    // The latest closed month ("" when none).
    QString latestNy();

    // One unit of work over every warehouse: the month's rows and its history
    // row, or nothing. Refused (MonthEndError) when the month is not costed
    // (except the first closing) or already closed, or while another run
    // holds the month-end lock.
    void run(const MonthPeriod &period, const QString &note, RunControl &control);
    void run(const MonthPeriod &period, const QString &note = {})
    {
        RunControl control;
        run(period, note, control);
    }

    // Throws MonthEndError unless `ny` is the latest closing.
    void checkDeletable(const QString &ny);
    // Deletes the month's rows and its history row together.
    void deleteClosing(const QString &ny);

    // The statement that writes the month's rows, opening from the rows of
    // `previousNy` (also the benchmark's subject).
    QString closingStatement(const MonthPeriod &period, const QString &previousNy) const;

private:
    db::Connection &m_connection;
};

} // namespace vestra
