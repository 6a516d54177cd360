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
};

void TestSheet::writtenCellsReadBack()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("book.xlsx"));
    {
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
    QCOMPARE(sheet.rowCount(), 4);
    QCOMPARE(sheet.cell(0, 0), QVariant(QStringLiteral("销售明细")));
    QCOMPARE(sheet.cell(1, 27), QVariant(QStringLiteral("AB列")));
    QCOMPARE(sheet.cell(1, 1), QVariant()); // nothing written in between
    QCOMPARE(sheet.cell(2, 0), QVariant(QStringLiteral("001")));
    QCOMPARE(sheet.cell(2, 1).typeId(), QMetaType::Double);
    QCOMPARE(sheet.cell(2, 1).toDouble(), 12.5);
    QCOMPARE(sheet.cell(2, 2).toDouble(), -3.0);
    QCOMPARE(sheet.cell(3, 0), QVariant(QStringLiteral("O'Neil \"引号\" <&>")));
    QVERIFY_THROWS_EXCEPTION(SheetError, ReadSheet(path, 1));
}

void TestSheet::unwritableFileFailsAndLeavesNothing()
{
    QTemporaryDir folder;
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
    file.write("not a zip");
    file.close();
    QVERIFY_THROWS_EXCEPTION(SheetError, ReadSheet(path));
    QVERIFY_THROWS_EXCEPTION(SheetError, ReadSheet(folder.filePath(QStringLiteral("none.xlsx"))));
}

QTEST_GUILESS_MAIN(TestSheet)
#include "tst_sheet.moc"
