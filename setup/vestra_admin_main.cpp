/*
 * Runs the vestra-admin console command by passing the arguments after the program name, stdout,
 * stderr and the terminal password reader to runAdminCommand, and returns its exit code.
 */
#include "admincommand.h"
#include "passwordprompt.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vestra-admin"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return vestra::admin::runAdminCommand(QCoreApplication::arguments().mid(1), out, err,
                                          vestra::admin::readPasswordFromTerminal);
}
