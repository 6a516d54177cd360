// vestra-setup: the setup window, or with --folder the same installation
// from the command line (scripted installs).
#include "passwordprompt.h"
#include "setupinstaller.h"
#include "usetupkitfrm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstring>
#include <iostream>
#include <string>

using namespace vestra::setupkit;

namespace {

// Printed to standard output on --help, and to standard error after each argument error; the
// option names listed here must match the ones runCommandLine parses.
const char *const kUsage =
    "用法：vestra-setup                    打开安装窗口\n"
    "      vestra-setup --folder <安装目录> [--no-start] [--backend sqlite|postgresql]\n"
    "                   [--admin-password <密码>] [--pg-admin \"<连接字符串>\"] [--pg-database <名称>]\n"
    "      vestra-setup --folder <安装目录> --connection-file <连接文件> [--no-start]\n"
    "\n"
    "  --folder          软件安装到这个文件夹（不再追加软件的文件夹名）\n"
    "  --no-start        安装完成后不打开软件\n"
    "  --backend         sqlite：内置数据库（默认）；postgresql：本机的 PostgreSQL 服务器\n"
    "  --admin-password  新数据库的管理员（admin）密码；不给时在终端中询问\n"
    "  --pg-admin        可以建立角色和数据库的连接，默认是当前系统用户经本机套接字连接\n"
    "  --pg-database     PostgreSQL 上为本店建立的数据库和角色的名称，默认 mavrek\n"
    "  --connection-file 工作站：连接服务器电脑导出的连接文件中的数据库（口令在终端中询问），不建立数据库\n"
    "已存在的文件逐个询问是否覆盖（y 是，n 否，a 全部覆盖，k 全部保留）；店里的数据库从不覆盖。\n";

// Only arguments beginning with two dashes choose the command line, so a lone "-h" still opens the
// window; runCommandLine later refuses any unknown ones.
bool isCommandLine(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--", 2) == 0)
            return true;
    return false;
}

// The setup file's start runs this program from a temporary folder and
// names the setup file itself, which carries the archive.
QString archiveOfSetupFile()
{
    // The function-local static is filled once because the variable is removed from the
    // environment on the first call; a later call would otherwise get an empty name.
    static const QString file = [] {
        const QString named = qEnvironmentVariable("VESTRA_SETUP_ARCHIVE");
        qunsetenv("VESTRA_SETUP_ARCHIVE"); // not for the program started at the end
        return named;
    }();
    return file;
}

int runCommandLine()
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    InstallOptions options;
    // This default comes from the setup file named in the environment; an --archive argument
    // parsed below replaces it.
    options.archiveFile = archiveOfSetupFile();
    bool folderGiven = false;
    // Takes the argument after i as the option's value and moves i past it; it returns false when
    // the option is last, e.g. "--folder" with nothing after it, which the loop reports as a bad
    // argument.
    auto value = [&](qsizetype &i, QString &target) {
        if (i + 1 >= arguments.size())
            return false;
        target = arguments.at(++i);
        return true;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        QString backend;
        bool ok = true;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << kUsage;
            return 0;
        } else if (a == QLatin1String("--folder")) {
            // ok and folderGiven share the result, so a --folder without a value fails here as a
            // bad argument rather than as a missing folder.
            ok = folderGiven = value(i, options.folder);
        } else if (a == QLatin1String("--no-start")) {
            options.startProgram = false;
        } else if (a == QLatin1String("--backend")) {
            // Only postgresql and sqlite are accepted; sqlite leaves options.database as it was,
            // so a later --connection-file can still make it Joined.
            ok = value(i, backend);
            if (backend == QLatin1String("postgresql"))
                options.database = DatabaseKind::PostgreSQL;
            else if (backend != QLatin1String("sqlite"))
                ok = false;
        } else if (a == QLatin1String("--admin-password")) {
            ok = value(i, options.adminPassword);
        } else if (a == QLatin1String("--pg-admin")) {
            ok = value(i, options.postgresAdmin);
        } else if (a == QLatin1String("--pg-database")) {
            ok = value(i, options.postgresDatabase);
        } else if (a == QLatin1String("--connection-file")) {
            ok = value(i, options.connectionFile);
            // Set even when the value is missing, but ok is then false and the run stops;
            // whichever of this and --backend postgresql comes last decides the kind.
            options.database = DatabaseKind::Joined;
        } else if (a == QLatin1String("--archive")) {
            ok = value(i, options.archiveFile);
        } else {
            ok = false;
        }
        if (!ok) {
            err << "参数有误：" << a << "\n" << kUsage;
            return 2;
        }
    }
    // --folder is required in every mode, joining a server included.
    if (!folderGiven) {
        err << "没有指定安装目录（--folder）。\n" << kUsage;
        return 2;
    }
    // An empty folder is the installer's to refuse, with its message.
    if (!options.folder.trimmed().isEmpty())
        options.folder = QDir::cleanPath(QDir::current().absoluteFilePath(options.folder));

    // Each callback is set before run, which reports progress and asks its questions through them.
    SetupInstaller installer;
    installer.status = [&](const QString &text) { out << text << Qt::endl; };
    // Answers come from standard input, read as the password prompt reads
    // it, so a script can give both.
    installer.askOverwrite = [&](const QString &file) {
        out << "文件“" << file << "”已经存在，是否覆盖？[y/n/a/k] " << Qt::flush;
        std::string line;
        if (!std::getline(std::cin, line))
            return Overwrite::NoToAll; // no more answers: keep the rest
        // Case and surrounding spaces are ignored, so " Y " means yes; any other answer, an empty
        // line included, is a plain No for this one file.
        const QString answer = QString::fromStdString(line).trimmed().toLower();
        if (answer == QLatin1String("y"))
            return Overwrite::Yes;
        if (answer == QLatin1String("a"))
            return Overwrite::YesToAll;
        if (answer == QLatin1String("k"))
            return Overwrite::NoToAll;
        return Overwrite::No;
    };
    // The password must be typed twice and match; a failed read or a mismatch returns nullopt at
    // once, with no second try here.
    installer.askAdminPassword = []() -> std::optional<QString> {
        const auto first = vestra::admin::readPasswordFromTerminal(QStringLiteral("管理员（admin）密码："));
        if (!first)
            return std::nullopt;
        const auto second = vestra::admin::readPasswordFromTerminal(QStringLiteral("再输入一次："));
        if (!second || *second != *first)
            return std::nullopt;
        return first;
    };
    installer.askPassphrase = [] {
        return vestra::admin::readPasswordFromTerminal(QStringLiteral("连接文件的口令："));
    };
    // Made absolute against the working directory, like the folder above, before the installer
    // sees it.
    if (!options.connectionFile.isEmpty())
        options.connectionFile = QDir::current().absoluteFilePath(options.connectionFile);
    // Installer failures exit with 1 and print only its error text; argument errors exit with 2.
    if (!installer.run(options)) {
        err << installer.errorText() << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The mode is chosen before any application object exists, so scripted installs run on
    // QCoreApplication and never create a QApplication.
    if (isCommandLine(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("vestra-setup"));
        return runCommandLine();
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vestra-setup"));
    TSetupkitForm window;
    // Set before show; an empty name leaves the form's own default source.
    window.archiveFile = archiveOfSetupFile();
    window.show();
    return app.exec();
}
