/*
 * Shared helpers for the benchmarks: one stdout stream, timing and median, the ratio report line,
 * a bare read-all timing, and memory readings from /proc that give 0 when the file cannot be read.
 * It also provides the cached shared shop and private copies of it, and command-line Options that
 * run each backend. A private copy is a file next to the shared SQLite shop, or on PostgreSQL a
 * new database with the shared one as its template, made through a connection to the server's
 * postgres database. onEachBackend runs SQLite and then PostgreSQL, and turns a thrown error into
 * exit code 1.
 */
#include "benchkit.h"

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/schemaversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <algorithm>
#include <exception>
#include <unistd.h>

namespace vestra::bench {

QTextStream &out()
{
    // A function-local static, so every caller writes to the same stream and buffer. Callers flush
    // to make output appear while the benchmark runs.
    static QTextStream stream(stdout);
    return stream;
}

void say(const QString &text)
{
    out() << text << '\n';
    out().flush();
}

double msSince(const QElapsedTimer &clock)
{
    // Nanoseconds as fractional milliseconds, so 1,500,000 ns gives 1.5.
    return double(clock.nsecsElapsed()) / 1e6;
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return msSince(clock);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    // values is a sorted copy. Index size/2 is the middle for an odd count and the upper of the
    // two middle values for an even count: {3,1,2} gives 2, {4,1,3,2} gives 3, and an empty list
    // gives 0.
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

QString ratioLine(const QString &what, double ours, double bare, double limitMs, double maxRatio)
{
    const double ratio = ours / bare;
    // ok requires ratio ≤ maxRatio and, only when limitMs is positive, ours under that limit. For
    // example, ours 120 and bare 100 give ratio 1.20. With limitMs 10000, the line also shows ", <
    // 10000 ms".
    const bool ok = ratio <= maxRatio && (limitMs <= 0 || ours < limitMs);
    const QString limit = limitMs > 0 ? QStringLiteral(", < %1 ms").arg(limitMs) : QString();
    return QStringLiteral("  %1 %2 ms, bare %3 ms, ratio %4 (target <= %5%6) %7\n")
        .arg(what, -40)
        .arg(ours, 8, 'f', 1)
        .arg(bare, 8, 'f', 1)
        .arg(ratio, 0, 'f', 2)
        .arg(maxRatio)
        .arg(limit, ok ? QStringLiteral("ok") : QStringLiteral("TOO SLOW"));
}

// Like bench_stockqueries' bare(), but the SQL runs untranslated. A failure throws DatabaseError,
// which onEachBackend catches. The time covers the exec and reading every value, and rows must
// point somewhere, because it receives the row count.
double readAll(db::Connection &c, const QString &native, int *rows)
{
    QElapsedTimer clock;
    clock.start();
    QSqlQuery query(c.database());
    query.setForwardOnly(true);
    if (!query.exec(native))
        throw db::DatabaseError(QStringLiteral("bare statement failed: ") + native.left(400));
    const int columns = query.record().count();
    int count = 0;
    while (query.next()) {
        ++count;
        for (int i = 0; i < columns; ++i)
            (void)query.value(i);
    }
    *rows = count;
    return msSince(clock);
}

qint64 peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

qint64 resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 to clear_refs resets VmHWM to the current resident size, so the returned
    // reading is the baseline for the next peak. If the write fails, the old peak is returned.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return peakMemoryKiB();
}

std::size_t residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    // The second statm field is resident pages. Multiplied by the page size it gives bytes: 25,000
    // pages × 4096 = 102,400,000.
    return parts.size() > 1 ? std::size_t(parts[1].toULongLong()) * std::size_t(sysconf(_SC_PAGESIZE)) : 0;
}

QString sharedShop(const QString &backend, const ShopSize &size)
{
    const QString shared = ShopGenerator::cachedConnectionString(backend, size);
    ShopGenerator::ensure(shared, size, [](const QString &step) { say(QStringLiteral("  ") + step); });
    return shared;
}

namespace {

// The connection string of the server's maintenance database.
QString serverOf(const QString &connectionString)
{
    // The catalog name is replaced by postgres wherever that text occurs in the string.
    const QString catalog = db::ConnectionString::parse(connectionString).value(QStringLiteral("initial catalog"));
    QString server = connectionString;
    return server.replace(catalog, QStringLiteral("postgres"));
}

} // namespace

QString privateShop(const QString &backend, const ShopSize &size, const QString &name, ShopCopy mode)
{
    const QString shared = sharedShop(backend, size);
    const QMap<QString, QString> parts = db::ConnectionString::parse(shared);
    // The size signature in the name keeps copies of different shop sizes apart.
    const QString copyName = name + QLatin1Char('_') + size.signature();
    if (backend == QLatin1String("sqlite")) {
        const QString file = parts.value(QStringLiteral("data source"));
        const QString copy = QFileInfo(file).dir().filePath(copyName + QStringLiteral(".db"));
        // Reuse returns an existing file as it stands. Fresh, or a missing file, always makes a
        // new copy.
        if (mode == ShopCopy::Reuse && QFile::exists(copy))
            return db::ConnectionString::sqlite(copy);
        QFile::remove(copy);
        say(QStringLiteral("  copying the shop to ") + copy);
        // Copied under another name first, so an interrupted copy is never reused.
        const QString part = copy + QStringLiteral(".part");
        QFile::remove(part);
        if (!QFile::copy(file, part) || !QFile::rename(part, copy))
            throw db::DatabaseError(QStringLiteral("cannot copy ") + file);
        return db::ConnectionString::sqlite(copy);
    }
    const QString catalog = parts.value(QStringLiteral("initial catalog"));
    const QString copy = QStringLiteral("vestra_bench_") + copyName;
    db::Connection admin(serverOf(shared));
    // The maintenance connection runs with no upgrade steps.
    admin.setUpgradeSteps({});
    admin.open();
    const bool exists =
        admin.execNative(QStringLiteral("select 1 from pg_database where datname='") + copy + QStringLiteral("'")).next();
    if (!exists || mode == ShopCopy::Fresh) {
        admin.execNative(QStringLiteral("drop database if exists ") + copy);
        say(QStringLiteral("  copying the shop to database ") + copy);
        // Up to 10 attempts, with a 30-second sleep between failures: at most nine sleeps, about
        // 270 seconds, before the last error is rethrown.
        for (int attempt = 1;; ++attempt) {
            try {
                admin.execNative(QStringLiteral("create database ") + copy + QStringLiteral(" template ") + catalog);
                break;
            } catch (const db::DatabaseError &) {
                if (attempt == 10)
                    throw;
                QThread::sleep(30); // a template must have no other session: another benchmark is on it
            }
        }
    }
    QString result = shared;
    // The returned string is the shared one with its catalog replaced by the copy's name.
    return result.replace(catalog, copy);
}

void dropPrivateShop(const QString &connectionString)
{
    const QMap<QString, QString> parts = db::ConnectionString::parse(connectionString);
    // A SQLite copy is removed as a file. Otherwise the database is dropped through the
    // maintenance connection, and it may already be gone.
    if (db::ConnectionString::backendOf(connectionString) == db::Backend::SQLite) {
        QFile::remove(parts.value(QStringLiteral("data source")));
        return;
    }
    db::Connection admin(serverOf(connectionString));
    admin.setUpgradeSteps({});
    admin.open();
    admin.execNative(QStringLiteral("drop database if exists ") + parts.value(QStringLiteral("initial catalog")));
}

Options::Options(const QStringList &arguments)
    : m_arguments(arguments)
{
    // --small shrinks the models and document lines only; the other shop settings keep their
    // defaults.
    if (has(QStringLiteral("--small"))) {
        m_shop.models = 200;
        m_shop.documentLines = 30000;
    }
}

bool Options::has(const QString &flag) const
{
    return m_arguments.contains(flag);
}

QString Options::value(const QString &flag, const QString &otherwise) const
{
    const qsizetype at = m_arguments.indexOf(flag);
    // at > 0 skips index 0, the program name, and a flag needs a following argument, so
    // ["bench","--x","5"] gives "5" and a trailing "--x" gives otherwise.
    return at > 0 && at + 1 < m_arguments.size() ? m_arguments.at(at + 1) : otherwise;
}

int Options::onEachBackend(const std::function<void(const QString &backend)> &run) const
{
    try {
        // SQLite runs unless --postgresql-only is given. PostgreSQL runs only when VESTRA_TEST_PG
        // is set and --sqlite-only is absent, and otherwise a note says it was skipped.
        if (!has(QStringLiteral("--postgresql-only")))
            run(QStringLiteral("sqlite"));
        if (!qEnvironmentVariableIsEmpty("VESTRA_TEST_PG") && !has(QStringLiteral("--sqlite-only")))
            run(QStringLiteral("postgresql"));
        else if (!has(QStringLiteral("--sqlite-only")))
            say(QStringLiteral("postgresql: VESTRA_TEST_PG names no server, not run"));
    } catch (const db::DatabaseError &e) {
        // The first error ends all remaining backends. For database errors it prints the message
        // and up to 300 characters of the statement.
        say(QStringLiteral("failed: ") + e.message() + QStringLiteral("\n  in: ") + e.statement().left(300));
        return 1;
    } catch (const std::exception &e) {
        say(QStringLiteral("failed: ") + QString::fromLocal8Bit(e.what()));
        return 1;
    }
    return 0;
}

} // namespace vestra::bench
