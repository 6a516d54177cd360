#pragma once
#include <QDate>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <stdexcept>

namespace vestra {

namespace db {
class Connection;
}

// A month of the costing and closing chain: documents dated on or after
// `start` and before `end`. The end is the same day of the next month, or
// the last day of the next month when that day does not exist (a start on the
// 31st ends on the 30th or the 28th/29th). Each period starts where the one
// before ended, so a chain started on the 31st goes on from the 28th, 30th…;
// the month before a period is the latest month of its history, never a
// date counted back from its start (which falls into the same month for a
// start on the 28th or later).
struct MonthPeriod {
    QDate start;
    QDate end;
    QString ny; // the start as "YYYYMM"

    static MonthPeriod starting(const QDate &start);
    bool isValid() const { return start.isValid(); }
};

// A run or a deletion refused, or a run that failed: the message says why, in
// the words the user sees. Nothing was written.
class MonthEndError : public std::runtime_error {
public:
    explicit MonthEndError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The run was cancelled by the user; everything it did was rolled back.
class MonthEndCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

// Progress of a long run and the user's cancel. The run calls report()
// between its steps (and inside its long loops); report() throws
// MonthEndCancelled once cancel() was called, so the run's unit of work
// rolls back.
class RunControl {
public:
    using Listener = std::function<void(const QString &status, int value, int maximum)>;
    RunControl() = default;
    explicit RunControl(Listener listener) : m_listener(std::move(listener)) {}
    void setListener(Listener listener) { m_listener = std::move(listener); }
    void report(const QString &status, int value = 0, int maximum = 0);
    void step(int value, int maximum);
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    void checkCancelled() const;

private:
    Listener m_listener;
    QString m_status;
    std::atomic<bool> m_cancelled{false};
};

// The system start date (xtcsb "008", eight digits yyyymmdd): the first
// month of the chain starts there. An invalid date when the row is absent or
// holds no date.
QDate ReadSystemStartDate(db::Connection &connection);
// Writes the start date (inserting the row when absent).
void WriteSystemStartDate(db::Connection &connection, const QDate &date);
// The date as the month-end statements write it: an ISO date-time literal,
// the same on every backend and workstation.
QString SqlDate(const QDate &date);
// Writes one xtcsb parameter, inserting the row when it is absent.
void WriteParameter(db::Connection &connection, const QString &dh, const QString &name, const QString &value);

// A date-time value as read from a datetime column (text on SQLite, a
// QDateTime on PostgreSQL): its date, its "yyyy-MM-dd hh:mm:ss" text (which
// orders as the dates do) and the same text for writing it back.
QDate DateOf(const QVariant &value);
QString DateKey(const QVariant &value);
inline QString DateText(const QVariant &value) { return DateKey(value); }

// The message when the system start date is missing.
QString MissingStartDateMessage();

// Takes the month-end lock for the open unit of work: only one costing or
// closing (or deletion of one) runs at a time over all workstations. Throws
// MonthEndError when another workstation holds it. The lock ends with the
// unit (also when the program dies). On PostgreSQL the unit also gets
// MonthEndWorkMemMB of sort and hash memory.
inline constexpr int MonthEndWorkMemMB = 128;
void TakeMonthEndLock(db::Connection &connection);

} // namespace vestra
