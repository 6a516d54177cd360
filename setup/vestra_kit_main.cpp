// vestra-kit: a build tool. Creates the shipped database, and appends the
// installation archive to the setup program.
//
//   vestra-kit database <file>
//   vestra-kit assemble --stub <setup> --out <file> --database <file> --program <file>
//              --reports <folder> --guide <folder> --icon <svg> --guide-icon <svg> --bundle <folder>
//
// The bundle folder (made by bundle.cmake) goes into the archive as it is:
// the other programs, lib/, plugins/, translations/, qt.conf and setup/.
#include "installarchive.h"
#include "setupinstaller.h"
#include "platform/db/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTextStream>

using namespace vestra::setupkit;

namespace {

// The database as shipped: schema and shipped rows, and no administrator
// password, so nobody signs in before the setup asks the shop for one.
int createShippedDatabase(const QString &file, QTextStream &err)
{
    QFile::remove(file);
    QDir().mkpath(QFileInfo(file).absolutePath());
    try {
        vestra::db::Connection connection(vestra::db::ConnectionString::sqlite(file));
        connection.createDatabase(QString());
        connection.execNative(QStringLiteral("vacuum"));
    } catch (const vestra::db::DatabaseError &e) {
        err << "Cannot create " << file << ": " << e.message() << Qt::endl;
        QFile::remove(file);
        return 1;
    }
    return 0;
}

// Files of a folder, sorted, each preceded by the entries of its folders;
// under `prefix` (a folder entry of its own) or, without one, at the top.
void addFolder(QList<ArchiveSource> &entries, const QString &prefix, const QString &folder, const QStringList &filters = {})
{
    const QString base = prefix.isEmpty() ? QString() : prefix + QLatin1Char('/');
    if (!prefix.isEmpty())
        entries.append({base, {}, false});
    QStringList files;
    QDirIterator it(folder, filters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    QStringList folders;
    for (const QString &file : files) {
        const QString parent = QFileInfo(file).path();
        if (parent != QLatin1String(".") && !folders.contains(parent)) {
            // Each level of a nested folder gets its entry once.
            const QStringList parts = parent.split(QLatin1Char('/'));
            for (qsizetype depth = 1; depth <= parts.size(); ++depth) {
                const QString level = parts.mid(0, depth).join(QLatin1Char('/'));
                if (!folders.contains(level)) {
                    folders.append(level);
                    entries.append({base + level + QLatin1Char('/'), {}, false});
                }
            }
        }
        const QString source = QDir(folder).filePath(file);
        entries.append({base + file, source, QFileInfo(source).isExecutable()});
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.value(0) == QLatin1String("database") && arguments.size() == 2)
        return createShippedDatabase(arguments.at(1), err);
    if (arguments.value(0) != QLatin1String("assemble")) {
        err << "usage: vestra-kit database <file> | vestra-kit assemble --stub … --out …" << Qt::endl;
        return 2;
    }
    QMap<QString, QString> values;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2)
        values.insert(arguments.at(i), arguments.at(i + 1));
    for (const char *key : {"--stub", "--out", "--database", "--program", "--reports", "--guide", "--icon", "--guide-icon", "--bundle"}) {
        if (values.value(QLatin1String(key)).isEmpty()) {
            err << "missing " << key << Qt::endl;
            return 2;
        }
    }
    QList<ArchiveSource> entries;
    entries.append({QStringLiteral("Data/"), {}, false});
    entries.append({shippedDatabaseEntry(), values.value(QStringLiteral("--database")), false});
    addFolder(entries, QStringLiteral("reports"), values.value(QStringLiteral("--reports")), {QStringLiteral("*.vrpt")});
    entries.append({programFileName(), values.value(QStringLiteral("--program")), true});
    addFolder(entries, guideFolderName(), values.value(QStringLiteral("--guide")));
    entries.append({QStringLiteral("icons/"), {}, false});
    entries.append({QStringLiteral("icons/vestra.svg"), values.value(QStringLiteral("--icon")), false});
    entries.append({QStringLiteral("icons/guide.svg"), values.value(QStringLiteral("--guide-icon")), false});
    addFolder(entries, QString(), values.value(QStringLiteral("--bundle")));
    const QString error = writeSetupWithArchive(values.value(QStringLiteral("--stub")), values.value(QStringLiteral("--out")), entries);
    if (!error.isEmpty()) {
        err << error << Qt::endl;
        return 1;
    }
    return 0;
}
