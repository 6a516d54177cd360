// The Debian package, built by CPack from this build: its files, its
// control fields, lintian's verdict, and its programs run from an unpacked
// root (vestra-admin creates a shop's database, the program opens on it).
#include "common/connectprofiles.h"
#include "platform/db/connection.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

using namespace vestra;

namespace {

// Result of one child process: its exit code, or -1 when it did not start, did not finish in time
// or did not exit normally, and its output decoded as UTF-8.
struct Run {
    int exitCode = -1;
    QString output;
};

// Runs a program to completion. The environment defaults to this process's own.
Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    // Standard output and error are merged, so readAll returns both in the order they were
    // printed, and failure messages can show everything.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A program that cannot be found fails here. The message names the program because there is no
    // output to show.
    if (!process.waitForStarted())
        return {-1, program + QStringLiteral(" did not start")};
    // Waits up to 600000 ms (ten minutes) for slow tools such as cpack and lintian. On timeout the
    // process is killed and reaped so it does not outlive the test, and its partial output is
    // kept.
    if (!process.waitForFinished(600000)) {
        process.kill();
        process.waitForFinished();
        return {-1, program + QStringLiteral(" did not finish\n") + QString::fromUtf8(process.readAll())};
    }
    // A crash or kill is not a NormalExit, so it gives -1. A process ended by a signal is
    // therefore never read as exit code 0.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(process.readAll())};
}

} // namespace

// QtTest runs initTestCase before the other slots, and each later slot inspects the one package
// that m_deb names.
class TestPackage : public QObject {
    Q_OBJECT
    QTemporaryDir m_work;
    // Full path of the built package inside m_work. It stays empty if initTestCase failed.
    QString m_deb;

private Q_SLOTS:
    void initTestCase()
    {
        // cpack reads the build tree's CPackConfig.cmake, and -B writes the package into the fresh
        // temporary folder.
        const Run cpack = run(QStringLiteral("cpack"), {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                                         QStringLiteral(VESTRA_BINARY_DIR "/CPackConfig.cmake"),
                                                         QStringLiteral("-B"), m_work.path()});
        QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
        const QStringList debs = QDir(m_work.path()).entryList({QStringLiteral("vestra_*.deb")}, QDir::Files);
        // Exactly one vestra_*.deb must appear, so it is clear which package the other slots
        // examine.
        QCOMPARE(debs.size(), 1);
        m_deb = m_work.filePath(debs.first());
    }

    // The programs with their manual pages, the templates, the guide and
    // its launcher; no setup window (it installs only from the setup file's
    // archive) and no database file nothing reads.
    void holdsTheExpectedFiles()
    {
        // dpkg-deb -c lists the archive in long form, one entry per line, with the path last.
        const Run listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_deb});
        QCOMPARE(listing.exitCode, 0);
        // Each expected path must end a line. For example, "./usr/bin/vestra\n" does not match the
        // line for ./usr/bin/vestra-admin.
        for (const char *path : {"./usr/bin/vestra", "./usr/bin/vestra-admin", "./usr/bin/vestra-guide",
                                 "./usr/share/man/man1/vestra.1.gz", "./usr/share/man/man1/vestra-admin.1.gz",
                                 "./usr/share/man/man1/vestra-guide.1.gz", "./usr/share/vestra/reports/Rptfrmxsd.vrpt",
                                 "./usr/share/vestra/guide/index.html", "./usr/share/applications/vestra.desktop",
                                 "./usr/share/applications/vestra-guide.desktop",
                                 "./usr/share/icons/hicolor/scalable/apps/vestra.svg",
                                 "./usr/share/icons/hicolor/scalable/apps/vestra-guide.svg",
                                 "./usr/share/doc/vestra/copyright", "./usr/share/doc/vestra/changelog.gz"})
            QVERIFY2(listing.output.contains(QLatin1String(path) + QLatin1Char('\n')), path);
        // Forbidden paths are matched anywhere in the listing, so the Data/ prefix also forbids
        // any file beneath that folder.
        for (const char *path : {"./usr/bin/vestra-setup", "./usr/share/vestra/Data/"})
            QVERIFY2(!listing.output.contains(QLatin1String(path)), path);
    }

    // Read from the binaries, and named by hand: the Qt plugins, a Chinese
    // font (the interface is Chinese only); the PostgreSQL client that
    // backups use is recommended, the server suggested. No package twice.
    void declaresItsDependencies()
    {
        const Run fields = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Depends"),
                                                            QStringLiteral("Recommends"), QStringLiteral("Suggests")});
        QCOMPARE(fields.exitCode, 0);
        QMap<QString, QStringList> declared;
        // Example: "Depends: libc6 (>= 2.36), libqt6core6" gives field "Depends" with items
        // "libc6" and "libqt6core6". Each comma-separated item is trimmed, and only its first word
        // is kept, which drops the version.
        for (const QString &line : fields.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString field = line.section(QStringLiteral(": "), 0, 0);
            for (const QString &item : line.section(QStringLiteral(": "), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                declared[field] += item.trimmed().section(QLatin1Char(' '), 0, 0);
        }
        const QStringList depends = declared.value(QStringLiteral("Depends"));
        for (const char *package : {"libc6", "libqt6core6", "libqt6widgets6", "libqt6svg6", "libqt6sql6-sqlite",
                                    "libqt6sql6-psql", "qt6-qpa-plugins", "qt6-translations-l10n", "fonts-noto-cjk"})
            QVERIFY2(depends.contains(QLatin1String(package)), qPrintable(fields.output));
        // The comparison is against a one-item list, so Recommends and Suggests must each name
        // exactly one package.
        QCOMPARE(declared.value(QStringLiteral("Recommends")), QStringList{QStringLiteral("postgresql-client")});
        QCOMPARE(declared.value(QStringLiteral("Suggests")), QStringList{QStringLiteral("postgresql")});
        // The duplicate check spans all three fields, so a package that is both a dependency and a
        // recommendation fails.
        const QStringList all = depends + declared.value(QStringLiteral("Recommends")) + declared.value(QStringLiteral("Suggests"));
        for (const QString &package : all)
            QVERIFY2(all.count(package) == 1, qPrintable(package + QLatin1Char('\n') + fields.output));
    }

    void lintianFindsNoErrorOrWarning()
    {
        // --fail-on makes lintian exit non-zero on errors or warnings. The pattern also rejects
        // any printed line starting with "E: " or "W: ", because MultilineOption makes ^ match at
        // every line start.
        const Run lintian = run(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error,warning"), m_deb});
        QVERIFY2(lintian.exitCode == 0, qPrintable(lintian.output));
        QVERIFY2(!lintian.output.contains(QRegularExpression(QStringLiteral("^[EW]: "), QRegularExpression::MultilineOption)),
                 qPrintable(lintian.output));
    }

    // Unpacked into a private root: its vestra-admin creates a shop's
    // database, and its program, given a profile, opens on it and waits at
    // the login window.
    void programsRunFromTheUnpackedRoot()
    {
        // dpkg-deb -x unpacks the package without installing it, so the system is left untouched.
        const QString root = m_work.filePath(QStringLiteral("root"));
        QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, root}).exitCode, 0);
        const QString database = m_work.filePath(QStringLiteral("shop.db"));
        // The database lies outside the unpacked root. The program learns where it is only through
        // the profile.
        const QString cs = db::ConnectionString::sqlite(database);
        // The password is passed as an argument, so vestra-admin has nothing to ask on its
        // standard input.
        const Run admin = run(root + QStringLiteral("/usr/bin/vestra-admin"),
                              {QStringLiteral("init"), cs, QStringLiteral("--admin-password"), QStringLiteral("pw")});
        QVERIFY2(admin.exitCode == 0, qPrintable(admin.output));

        // The program keeps its profile beside itself when it may write there.
        ConnectProfile profile;
        profile.accountSetName = QStringLiteral("总店");
        profile.serverName = QStringLiteral(".");
        profile.databaseName = QStringLiteral("shop");
        profile.isDefault = true;
        profile.setConnectionString(cs);
        QVERIFY(ConnectProfileFile(root + QStringLiteral("/usr/bin/connect.ini")).rewrite({profile}));

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME and the XDG folders point into m_work so the program's settings stay there. The
        // offscreen platform lets it start without a display, and leak reports are off because the
        // process is killed.
        env.insert(QStringLiteral("HOME"), m_work.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_work.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_work.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        program.setProcessEnvironment(env);
        program.start(root + QStringLiteral("/usr/bin/vestra"), {});
        QVERIFY(program.waitForStarted());
        // canonicalFilePath resolves links, matching the resolved targets that /proc shows for
        // open descriptors. The file exists because vestra-admin created it.
        const QString wanted = QFileInfo(database).canonicalFilePath();
        bool opened = false;
        QDeadlineTimer deadline(60000);
        // Polls for up to 60 s. waitForFinished(200) acts as a pause that also ends early if the
        // program exits, and the loop then stops on its state.
        while (!opened && !deadline.hasExpired() && program.state() == QProcess::Running) {
            QDirIterator fds(QStringLiteral("/proc/%1/fd").arg(program.processId()), QDir::System | QDir::Files);
            while (fds.hasNext())
                if (QFileInfo(fds.next()).symLinkTarget() == wanted)
                    opened = true;
            if (!opened)
                program.waitForFinished(200);
        }
        // The state is taken before the kill. The program must still be alive after opening the
        // database, that is, waiting rather than having exited.
        const bool running = program.state() == QProcess::Running;
        program.kill();
        program.waitForFinished();
        QVERIFY2(opened && running, qPrintable(QString::fromUtf8(program.readAll())));
    }
};

// The test itself needs no window, so a GUI-less application object is enough.
QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
