#pragma once
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <stdexcept>

namespace vestra {

namespace db {
class Connection;
}

// A closing run refused with a message the user reads (a date not after the
// warehouse's last closing, unaudited documents in the period, a later run
// when deleting). Nothing was written.
class ClosingRefused : public std::runtime_error {
public:
    explicit ClosingRefused(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// What became of one warehouse in a generation.
struct ClosingOutcome {
    enum class Result { Closed, Refused, Failed };
    QString ckdh;
    QString name;
    QString number;  // the stored run's number (Closed)
    Result result = Result::Failed;
    QString message; // why it was refused or failed
    int lines = 0;
    bool connectionLost = false; // failed because the server went away
};

// The closing runs of the warehouses (结帐): a run freezes one warehouse at a
// closing date, per stock key (product × colour × size) its opening (the
// previous run's closing, or the opening stock at the archive cost price at
// the warehouse's first run), the period's receipts, sales at cost,
// adjustments up and down, transfers out and in at cost, and its closing
// quantity, amount and average price. The period is [previous closing date,
// closing date); a first run counts everything before the closing date.
//
// A run is a header in jzzqbzb and its lines in jzzqbcb, written in one unit
// of work with one set-based statement. The documents are read once per
// generation: one grouped pass over the periods of every warehouse that will
// close fills a scratch table, from which each warehouse's unit writes its
// lines. At most one run exists per
// warehouse and date (a unique key): a second workstation closing the same
// warehouse at the same date is refused; two numbering runs of one date at
// once take the next number.
class WarehouseClosing {
public:
    explicit WarehouseClosing(db::Connection &connection) : m_connection(connection) {}

    // The next closing number of the date: yyyymmdd0001, or one above the
    // date's largest number.
    QString nextNumber(const QDate &date);
    // The warehouse's latest closing date (invalid when it has none).
    QDate lastClosing(const QString &ckdh);
    // The audit check: every warehouse's unaudited receipts, sales,
    // transfers and adjustments dated in [start, end) (before end when start
    // is invalid). Empty when there are none, else the refusal's message.
    QString auditCheck(const QDate &start, const QDate &end);

    // Closes one warehouse in a unit of work of its own (joining an open
    // one): the run's number. Throws ClosingRefused (nothing written) or
    // db::DatabaseError (rolled back).
    QString closeWarehouse(const QString &ckdh, const QString &name, const QDate &date);

    // Closes each warehouse in its own unit; a refusal or a database error of
    // one does not stop the others, a lost server does (the outcomes end
    // there). progress(name, index, count) is called before each warehouse
    // (and before the pass over the documents, for the first), finished with
    // each outcome.
    using Progress = std::function<void(const QString &name, int index, int count)>;
    using Finished = std::function<void(const ClosingOutcome &outcome)>;
    struct Warehouse {
        QString ckdh;
        QString name;
    };
    QList<ClosingOutcome> generate(const QList<Warehouse> &warehouses, const QDate &date, const Progress &progress = {},
                                   const Finished &finished = {});

    // Deleting runs: only after 2004-01-02 ...
    static bool deletableDate(const QDate &date);
    // ... and only the latest date over all warehouses.
    bool hasLaterRun(const QDate &date);
    // Deletes the runs of the date (of one warehouse, or of every one when
    // ckdh is empty) with their lines, in one unit. Throws ClosingRefused
    // when a later run exists. The number of runs deleted.
    int deleteRuns(const QDate &date, const QString &ckdh);

    // Closes (3) or reopens (2) the warehouse's documents dated before the
    // date, transfers for both their warehouses. Reopening touches closed
    // documents only; closing leaves unaudited stock adjustments alone,
    // whose stock is applied only when they are audited. Errors propagate.
    static void setDocumentStates(db::Connection &connection, const QString &ckdh, const QDate &date, bool closed);

    // The file that keeps the warehouses whose run failed at that date.
    static QString failureLogPath(const QDate &date);
    static void appendFailureLog(const QDate &date, const QString &name, const QString &reason);

private:
    // A warehouse's period: from the previous run's date (invalid: no lower
    // bound) to before the closing date.
    struct Period {
        QString ckdh;
        QDate start;
    };
    // What one generation has read: the periods in the scratch table and
    // the audit check's answer per period start.
    struct Generation {
        QMap<QString, QDate> periods;
        QMap<QDate, QString> audits;
        bool filled = false;
    };
    // Where a warehouse's run at the date starts; throws ClosingRefused.
    struct RunStart {
        QDate previous; // the previous run with lines (invalid: none)
        bool hasKeys = false;
    };
    RunStart runStart(const QString &ckdh, const QString &name, const QDate &date, Generation &generation);
    QString closeWarehouse(const QString &ckdh, const QString &name, const QDate &date, Generation &generation,
                           int *lines);

    // The movements of the periods, grouped per warehouse and stock key.
    QString movementsStatement(const QList<Period> &periods, const QDate &date) const;
    // Replaces the periods' warehouses' rows of the scratch table.
    void fillMovements(const QList<Period> &periods, const QDate &date, Generation &generation);
    void clearMovements(const Generation &generation);
    // The statement writing the lines of run `number` for the warehouse from
    // its rows in the scratch table: opening from the previous run at
    // `previous` (invalid: the opening stock).
    QString linesStatement(const QString &number, const QString &ckdh, const QDate &previous) const;

    db::Connection &m_connection;
};

// The date as closing statements write it: a quoted ISO date-time literal.
QString ClosingSqlDate(const QDate &date);

} // namespace vestra
