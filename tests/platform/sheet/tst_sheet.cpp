/*
 * Tests the spreadsheet reader and writer by round trips through temporary files. Cells written
 * with SheetWriter at zero-based row and column are saved, and ReadSheet returns them as
 * QVariants, text as strings and numbers as doubles. An unwritable path, a file that is not a
 * workbook, a missing file, a sheet index past the only sheet, and damaged sheet XML are all
 * expected to throw SheetError. The damaged cases are built by storedWorkbook, which packs
 * hand-written XML into a minimal uncompressed ZIP so that the reader meets exactly that sheet.
 */
#include "platform/sheet/sheetreader.h"
#include "platform/sheet/sheetwriter.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vestra::sheet;

class TestSheet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writtenCellsReadBack();
    void unwritableFileFailsAndLeavesNothing();
    void notAWorkbookIsRefused();
    void damagedSheetsAreRefused_data();
    void damagedSheetsAreRefused();
};

namespace {

// A workbook of one sheet, its parts stored uncompressed as given.
QByteArray storedWorkbook(const QByteArray &sheetXml)
{
    // Three parts are enough: the workbook lists one sheet, its relationships point rId1 at the
    // sheet part, and the sheet part carries the caller's XML unchanged.
    const QList<QPair<QByteArray, QByteArray>> parts{
        {"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"s\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheetXml},
    };
    // Appends value as the given number of little-endian bytes, lowest first; for example 0x0102
    // with 2 bytes appends 0x02, then 0x01, the byte order ZIP uses for every integer field.
    const auto le = [](QByteArray &out, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xFF));
    };
    // zip collects each local header followed by its data; directory collects the matching central
    // directory entries, which go after all the data.
    QByteArray zip, directory;
    for (const auto &[name, data] : parts) {
        // The central entry must record where this local header starts, so the offset is taken
        // before anything for this part is written.
        const quint32 offset = quint32(zip.size());
        zip += "PK\x03\x04";
        le(zip, 20, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 4), le(zip, 0, 4);
        // With no compression, the compressed and uncompressed sizes are both the data size.
        le(zip, quint32(data.size()), 4), le(zip, quint32(data.size()), 4), le(zip, quint32(name.size()), 2), le(zip, 0, 2);
        zip += name + data;
        directory += "PK\x01\x02";
        le(directory, 20, 2), le(directory, 20, 2), le(directory, 0, 2), le(directory, 0, 2), le(directory, 0, 4), le(directory, 0, 4);
        le(directory, quint32(data.size()), 4), le(directory, quint32(data.size()), 4), le(directory, quint32(name.size()), 2);
        // The last field is the local header offset captured for this part.
        le(directory, 0, 2), le(directory, 0, 2), le(directory, 0, 2), le(directory, 0, 2), le(directory, 0, 4), le(directory, offset, 4);
        directory += name;
    }
    // The end record must give the central directory's size and start; the directory begins right
    // after the last part's data.
    const quint32 start = quint32(zip.size());
    zip += directory + "PK\x05\x06";
    // The entry count for this disk and the total are both the number of parts, three.
    le(zip, 0, 2), le(zip, 0, 2), le(zip, quint32(parts.size()), 2), le(zip, quint32(parts.size()), 2);
    le(zip, quint32(directory.size()), 4), le(zip, start, 4), le(zip, 0, 2);
    return zip;
}

} // namespace

void TestSheet::writtenCellsReadBack()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("book.xlsx"));
    {
        // The writer lives in its own scope and saves inside it, so the file is complete before
        // ReadSheet opens it.
        SheetWriter writer(path, QStringLiteral("数据"));
        writer.writeBoldText(0, 0, QStringLiteral("销售明细"));
        writer.writeText(1, 0, QStringLiteral("货号"));
        writer.writeText(1, 27, QStringLiteral("AB列")); // beyond Z: column AB
        writer.writeText(2, 0, QStringLiteral("001")); // a code stays text
        writer.writeNumber(2, 1, 12.5);
        writer.writeNumber(2, 2, -3);
        writer.writeText(3, 0, QStringLiteral("O'Neil \"引号\" <&>"));
        writer.save();
    }
    const SheetData sheet = ReadSheet(path);
    // Four rows, because the last row written has index 3.
    QCOMPARE(sheet.rowCount(), 4);
    QCOMPARE(sheet.cell(0, 0), QVariant(QStringLiteral("销售明细")));
    // Reading back the same index shows that column letters round-trip: index 0 is A, 25 is Z, 26
    // is AA, 27 is AB.
    QCOMPARE(sheet.cell(1, 27), QVariant(QStringLiteral("AB列")));
    QCOMPARE(sheet.cell(1, 1), QVariant()); // nothing written in between
    QCOMPARE(sheet.cell(2, 0), QVariant(QStringLiteral("001")));
    // Numbers come back as doubles, so -3 compares as -3.0 below.
    QCOMPARE(sheet.cell(2, 1).typeId(), QMetaType::Double);
    QCOMPARE(sheet.cell(2, 1).toDouble(), 12.5);
    QCOMPARE(sheet.cell(2, 2).toDouble(), -3.0);
    // The apostrophe, the quotes and the XML special characters survive the trip unchanged.
    QCOMPARE(sheet.cell(3, 0), QVariant(QStringLiteral("O'Neil \"引号\" <&>")));
    // The workbook has only sheet 0, so index 1 throws.
    QVERIFY_THROWS_EXCEPTION(SheetError, ReadSheet(path, 1));
}

void TestSheet::unwritableFileFailsAndLeavesNothing()
{
    QTemporaryDir folder;
    // The parent folders do not exist, so save must throw and no file, partial or whole, may
    // appear at the path.
    const QString path = folder.filePath(QStringLiteral("missing/folder/book.xlsx"));
    SheetWriter writer(path);
    writer.writeText(0, 0, QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(SheetError, writer.save());
    QVERIFY(!QFile::exists(path));
}

void TestSheet::notAWorkbookIsRefused()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plain.xlsx"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Bytes that are not a ZIP archive, and then a path with no file at all, must both be refused.
    file.write("not a zip");
    file.close();
    QVERIFY_THROWS_EXCEPTION(SheetError, ReadSheet(path));
    QVERIFY_THROWS_EXCEPTION(SheetError, ReadSheet(folder.filePath(QStringLiteral("none.xlsx"))));
}

void TestSheet::damagedSheetsAreRefused_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QString>("firstCell"); // empty: refused as damaged
    // The control case: cell B1 is row 0, column 1, which is the cell the test reads back.
    QTest::newRow("readable") << QByteArray("<worksheet><sheetData><row r=\"1\"><c r=\"B1\" t=\"inlineStr\"><is><t>货号</t></is></c>"
                                            "</row></sheetData></worksheet>")
                              << QStringLiteral("货号");
    // A cell far beyond any sheet would make the reader fill millions of columns.
    QTest::newRow("column beyond any sheet") << QByteArray("<worksheet><sheetData><row r=\"1\"><c r=\"ZZZZZZ1\"><v>1</v></c>"
                                                           "</row></sheetData></worksheet>")
                                             << QString();
    // The limit holds for rows as well; this cell has no r attribute, so its position comes only
    // from its row.
    QTest::newRow("row beyond any sheet") << QByteArray("<worksheet><sheetData><row r=\"99999999\"><c><v>1</v></c>"
                                                        "</row></sheetData></worksheet>")
                                          << QString();
    // The XML stops inside a cell, with its elements left unclosed.
    QTest::newRow("cut off") << QByteArray("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>") << QString();
    // t="s" makes 7 an index into shared strings, but the workbook built here has no shared
    // strings part.
    QTest::newRow("shared text missing") << QByteArray("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c>"
                                                       "</row></sheetData></worksheet>")
                                         << QString();
}

// Damaged sheets are refused with a Chinese reason, never read half or at
// the size they claim.
void TestSheet::damagedSheetsAreRefused()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QString, firstCell);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("book.xlsx"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(storedWorkbook(sheet));
    file.close();
    // A non-empty expectation means the sheet must read; cell(0, 1) is B1.
    if (!firstCell.isEmpty()) {
        QCOMPARE(ReadSheet(path).cell(0, 1).toString(), firstCell);
        return;
    }
    try {
        ReadSheet(path);
        QFAIL("a damaged sheet was read");
    } catch (const SheetError &error) {
        // The whole message is compared, so any change to the reader's wording breaks this case.
        QCOMPARE(error.message(), QStringLiteral("文件已损坏，工作表的内容无法读取；请在Excel中打开它，另存后再导入"));
    }
}

QTEST_GUILESS_MAIN(TestSheet)
#include "tst_sheet.moc"
