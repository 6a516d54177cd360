// vestra-kit: a build tool. Creates the shipped database, and appends the
// installation archive to the setup program.
//
//   vestra-kit database <file>
//   vestra-kit assemble --stub <setup> --out <file> --database <file> --program <file>
//              --reports <folder> --guide <folder> --icon <svg> --guide-icon <svg>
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

// Files of a folder, sorted, with the folder's own entries first.
void addFolder(QList<ArchiveSource> &entries, const QString &prefix, const QString &folder, const QStringList &filters = {})
{
    entries.append({prefix + QLatin1Char('/'), {}, false});
    QStringList files;
    QDirIterator it(folder, filters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    QStringList folders;
    for (const QString &file : files) {
        const QString parent = QFileInfo(file).path();
        if (parent != QLatin1String(".") && !folders.contains(parent)) {
            folders.append(parent);
            entries.append({prefix + QLatin1Char('/') + parent + QLatin1Char('/'), {}, false});
        }
        entries.append({prefix + QLatin1Char('/') + file, QDir(folder).filePath(file), false});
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
    for (const char *key : {"--stub", "--out", "--database", "--program", "--reports", "--guide", "--icon", "--guide-icon"}) {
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
    const QString error = writeSetupWithArchive(values.value(QStringLiteral("--stub")), values.value(QStringLiteral("--out")), entries);
    if (!error.isEmpty()) {
        err << error << Qt::endl;
        return 1;
    }
    return 0;
}
