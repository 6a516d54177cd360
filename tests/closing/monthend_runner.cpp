// A workstation that costs and closes the next month, then deletes both, over
// and over, printing a line after each step (started and killed by
// tst_monthend).
#include "closing/monthclosing.h"
#include "closing/monthcosting.h"
#include "platform/db/connection.h"

#include <QCoreApplication>
#include <cstdio>

using namespace vestra;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    try {
    db::Connection connection(QString::fromUtf8(argv[1]));
    connection.open();
    MonthCosting costing(connection);
    MonthClosing closing(connection);
    for (;;) {
        if (closing.hasHistory()) {
            closing.deleteClosing(closing.latestNy());
            std::puts("unclosed");
        }
        if (costing.hasHistory()) {
            costing.deleteCosting(costing.latestNy());
            std::puts("uncosted");
        }
        costing.run(costing.nextPeriod());
        std::puts("costed");
        std::fflush(stdout);
        closing.run(closing.nextPeriod());
        std::puts("closed");
        std::fflush(stdout);
    }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "monthend_runner: %s\n", e.what());
        return 1;
    }
}
