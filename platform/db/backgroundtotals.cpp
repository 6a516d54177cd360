#include "backgroundtotals.h"
#include "rowstream.h"
#include "statementinterrupt.h"
#include <QMutex>
#include <QThread>

namespace vestra::db {

// What the window and the worker share: whether the result is still wanted,
// and the way to stop the statement under way.
struct BackgroundTotals::Run {
    QMutex mutex;
    bool stopped = false;
    bool interrupted = false;
    StatementInterrupt *statement = nullptr;

    void interrupt(bool stop)
    {
        QMutexLocker lock(&mutex);
        stopped = stopped || stop;
        interrupted = true;
        if (statement)
            statement->interrupt();
    }
};

bool BackgroundTotals::canRunBeside(const Connection &connection)
{
    if (connection.inTransaction())
        return false;
    if (connection.backend() != Backend::SQLite)
        return true;
    const QString file = connection.database().databaseName();
    return !file.isEmpty() && !file.startsWith(QLatin1String(":memory:")) && !file.contains(QLatin1String("mode=memory"));
}

BackgroundTotals::BackgroundTotals(const Connection &connection, DataSet::TotalsStatement statement,
                                   std::function<void(const Outcome &)> done, QObject *parent)
    : QObject(parent), m_run(std::make_shared<Run>())
{
    m_thread = QThread::create([this, run = m_run, connectionString = connection.connectionString(),
                                statement = std::move(statement), done = std::move(done)] {
        Outcome outcome;
        try {
            Connection own(connectionString);
            own.open();
            StatementInterrupt interrupt(own);
            {
                QMutexLocker lock(&run->mutex);
                if (run->stopped)
                    return;
                run->statement = &interrupt;
            }
            std::optional<detail::FileReader> reader;
            if (own.backend() == Backend::SQLite)
                reader.emplace(own, this, [run] { run->interrupt(false); });
            try {
                outcome.totals = DataSet::readTotals(own, statement);
            } catch (const DatabaseError &e) {
                outcome.error = e.message();
            }
            QMutexLocker lock(&run->mutex);
            run->statement = nullptr;
            if (run->stopped)
                return;
            if (!outcome.totals && run->interrupted)
                outcome.error.clear(); // a writer came first: not a failure
        } catch (const DatabaseError &e) {
            outcome.error = e.message();
        } catch (const std::exception &e) { // nothing may leave the thread
            outcome.error = QString::fromLocal8Bit(e.what());
        }
        // Queued to this object: dropped if it is gone by then (it waits for
        // this thread, so it is still there now).
        QMetaObject::invokeMethod(this, [done, outcome] { done(outcome); }, Qt::QueuedConnection);
    });
    m_thread->start();
}

BackgroundTotals::~BackgroundTotals()
{
    // The statement may only be about to start: asked again until the worker ends.
    do
        m_run->interrupt(true);
    while (!m_thread->wait(20));
    delete m_thread;
}

} // namespace vestra::db
