#pragma once
#include "dataset.h"
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace vestra::db {

// The totals of a list still reading on demand, computed on a connection of
// their own in a worker thread: a statement summing years of lines runs
// while the window stays in use. The outcome comes back in the thread that
// started the run. Destroying the run stops its statement. On SQLite a write
// from another connection of the program stops it too, rather than wait for
// its read lock: the run then ends interrupted.
class BackgroundTotals : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        std::optional<DataSet::Totals> totals; // none: failed or interrupted
        QString error;                         // why it failed; empty when interrupted
    };

    // False where another connection would not see the rows the list
    // shows: inside a transaction, or a database held in memory.
    static bool canRunBeside(const Connection &connection);

    BackgroundTotals(const Connection &connection, DataSet::TotalsStatement statement,
                     std::function<void(const Outcome &)> done, QObject *parent = nullptr);
    ~BackgroundTotals() override;
    BackgroundTotals(const BackgroundTotals &) = delete;
    BackgroundTotals &operator=(const BackgroundTotals &) = delete;

private:
    struct Run;
    std::shared_ptr<Run> m_run;
    QThread *m_thread = nullptr;
};

} // namespace vestra::db
