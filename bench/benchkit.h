#pragma once
// What every benchmark shares: the clock, medians, the ratio line against
// the bare database work, memory readings, private copies of the generated
// shop, and running once per backend.
#include "shopgen.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <cstddef>
#include <functional>

namespace vestra {
namespace db {
class Connection;
}

namespace bench {

// Standard output, and one line of it flushed at once (runs take minutes).
QTextStream &out();
void say(const QString &text);

double msSince(const QElapsedTimer &clock);
double timed(const std::function<void()> &work);
double median(QList<double> values);

// "  what   ours ms, bare … ms, ratio … (target <= maxRatio, < limitMs ms) ok";
// a limit of 0 leaves the absolute target out.
QString ratioLine(const QString &what, double ours, double bare, double limitMs = 0, double maxRatio = 2);

// Reads every value of a native statement with a bare forward-only query;
// the milliseconds taken, the rows in *rows.
double readAll(db::Connection &c, const QString &native, int *rows);

// The process's peak resident memory in KiB (VmHWM), the same after the peak
// has been reset to the current size, and the resident bytes now (Linux;
// 0 elsewhere).
qint64 peakMemoryKiB();
qint64 resetPeakMemory();
std::size_t residentBytes();

// The generated shop, made sure of, and a private copy of it that a benchmark
// may write to: a file beside the cached one, or a database made from it as a
// template. `Fresh` makes the copy again, `Reuse` keeps one made before.
enum class ShopCopy { Fresh, Reuse };
QString sharedShop(const QString &backend, const ShopSize &size);
QString privateShop(const QString &backend, const ShopSize &size, const QString &name, ShopCopy mode = ShopCopy::Fresh);
void dropPrivateShop(const QString &connectionString);

// The command line every benchmark understands: --small (the small shop),
// --sqlite-only, --postgresql-only, and its own flags and values.
class Options {
public:
    explicit Options(const QStringList &arguments);
    bool has(const QString &flag) const;
    QString value(const QString &flag, const QString &otherwise = {}) const;
    const ShopSize &shop() const { return m_shop; }

    // Runs `run` on SQLite, then on PostgreSQL when VESTRA_TEST_PG names a
    // server, as the flags allow; a database error ends it with its message.
    // The process's exit code.
    int onEachBackend(const std::function<void(const QString &backend)> &run) const;

private:
    QStringList m_arguments;
    ShopSize m_shop;
};

} // namespace bench
} // namespace vestra
