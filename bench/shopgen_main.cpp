// Builds the benchmark shop ahead of time (benchmarks build it on first use).
//   shopgen [--sqlite-only] [--small]     caches of both backends
//   shopgen <connection string> [--small] that database
#include "platform/db/errors.h"
#include "shopgen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

using namespace vestra;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    bench::ShopSize size;
    // --small keeps ten warehouses and 730 days and cuts the models to 200 and the lines to
    // 30,000.
    if (args.removeAll(QStringLiteral("--small"))) {
        size.models = 200;
        size.documentLines = 30000;
    }
    // Only matters when no connection string is given; explicit targets are built regardless.
    const bool sqliteOnly = args.removeAll(QStringLiteral("--sqlite-only")) > 0;
    QStringList targets = args;
    if (targets.isEmpty()) {
        // The SQLite cache is always a target, and PostgreSQL joins only when VESTRA_TEST_PG names
        // a server.
        targets << bench::ShopGenerator::cachedConnectionString(QStringLiteral("sqlite"), size);
        const QString pg = bench::ShopGenerator::cachedConnectionString(QStringLiteral("postgresql"), size);
        if (!pg.isEmpty() && !sqliteOnly)
            targets << pg;
    }
    try {
        for (const QString &target : targets) {
            out << target << '\n';
            out.flush();
            QElapsedTimer clock;
            clock.start();
            bench::ShopGenerator::ensure(target, size, [&](const QString &step) {
                out << QStringLiteral("  [%1 s] %2\n").arg(double(clock.elapsed()) / 1000.0, 6, 'f', 1).arg(step);
                out.flush();
            });
            out << QStringLiteral("  ready after %1 s\n").arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1);
        }
    } catch (const db::DatabaseError &e) {
        // The first failure ends the run with exit code 1, so later targets are not attempted; the
        // failing statement is cut to 2000 characters.
        out << "database error: " << e.message() << '\n' << e.statement().left(2000) << '\n';
        return 1;
    }
    return 0;
}
