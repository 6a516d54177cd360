#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

namespace vestra::sheet {

// Reads the parts of a ZIP package (an .xlsx workbook) with zlib.
//
// Why not QuaZip: libxlsxwriter writes through the system's minizip, and
// QuaZip exports functions of the same names with other arguments; in one
// process one of the two would call the other's and crash. The program
// that exports workbooks therefore never loads QuaZip.
class ZipPackage {
public:
    // Throws SheetError when the file cannot be read or is no ZIP package.
    explicit ZipPackage(const QString &path);

    bool contains(const QString &name) const { return m_entries.contains(name); }
    // The unpacked part; throws SheetError when it is missing or damaged.
    QByteArray read(const QString &name) const;

private:
    struct Entry {
        quint16 flags = 0;
        quint16 method = 0;
        quint32 packedSize = 0;
        quint32 size = 0;
        quint32 headerOffset = 0;
    };
    QByteArray m_data;
    QHash<QString, Entry> m_entries;
};

} // namespace vestra::sheet
