// The count files a stocktaking reads, without a window: counting-machine
// text in UTF-8 or GBK, and count spreadsheets as .xlsx, .xls and .csv.
#include "documents/stocktaking.h"
#include "platform/sheet/sheetfiles.h"
#include "platform/sheet/sheetwriter.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace vestra;

namespace {

QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QString lines(const CountMachineFile &file)
{
    QStringList result;
    for (const CountMachineLine &line : file.lines)
        result << line.barcode + QLatin1Char('=') + line.quantity.toString();
    return result.join(QLatin1Char(' '));
}

QString rows(const QList<CountSheetRow> &sheet)
{
    QStringList result;
    for (const CountSheetRow &row : sheet)
        result << QStringList{row.item, row.name, row.colour, row.size, row.unit, row.quantity}.join(QLatin1Char('|'));
    return result.join(QLatin1Char(' '));
}

} // namespace

class TestCountFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countMachineFiles_data();
    void countMachineFiles();
    void countSheets_data();
    void countSheets();
    void unreadableSheets();
};

void TestCountFiles::countMachineFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<int>("stop");
    QTest::addColumn<QString>("badBarcode");
    QTest::addColumn<int>("badLineNo");

    QTest::newRow("utf-8, CRLF, blank lines, same barcode twice")
        << QString("1,6900001,3\r\n\r\n2,条码甲,2.5\r\n3,6900001,4\r\n").toUtf8()
        << "6900001=3 条码甲=2.5 6900001=4" << 0 << QString() << 0;
    QTest::newRow("utf-8 with byte-order mark")
        << (QByteArray("\xEF\xBB\xBF") + QString("机,条码甲,1").toUtf8()) << "条码甲=1" << 0 << QString() << 0;
    QTest::newRow("gbk") << gbk(QStringLiteral("1,条码甲,7\n2,6900002,-1\n")) << "条码甲=7 6900002=-1" << 0 << QString() << 0;
    QTest::newRow("quantity with blanks, extra commas stay in the quantity")
        << QByteArray("1, 6900001 , 2 \n2,6900002,3,4\n") << "6900001=2" << 2 << "6900002" << 2;
    QTest::newRow("a line without two commas stops")
        << QByteArray("1,6900001,2\n6900002;5\n3,6900003,1\n") << "6900001=2" << 1 << QString() << 2;
    QTest::newRow("a quantity that is no number stops")
        << QByteArray("1,6900001,2\n2,6900002,abc\n3,6900003,1\n") << "6900001=2" << 2 << "6900002" << 2;
    QTest::newRow("an empty quantity stops") << QByteArray("1,6900001,\n") << "" << 2 << "6900001" << 1;
}

void TestCountFiles::countMachineFiles()
{
    QFETCH(QByteArray, bytes);
    const CountMachineFile file = ParseCountMachineFile(bytes);
    QTEST(lines(file), "lines");
    QTEST(int(file.stop), "stop");
    QTEST(file.badBarcode, "badBarcode");
    QTEST(file.badLineNo, "badLineNo");
}

void TestCountFiles::countSheets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("xlsx") << "xlsx";
    QTest::newRow("xls") << "xls";
    QTest::newRow("csv gbk") << "csv";
}

// The same count sheet in each format: the six columns found by caption in
// any order beside other columns, numbers as plain text, the first sheet
// whatever its name.
void TestCountFiles::countSheets()
{
    QFETCH(QString, kind);
    QTemporaryDir folder;
    QString path;
    if (kind == QLatin1String("xls")) {
        path = QFINDTESTDATA("data/count.xls");
        QVERIFY(!path.isEmpty());
    } else if (kind == QLatin1String("xlsx")) {
        path = folder.filePath(QStringLiteral("count.xlsx"));
        sheet::SheetWriter writer(path, QStringLiteral("盘点"));
        const QStringList captions{"货号", "品名规格", "颜色", "尺码", "单位", "盘点数量", "备注"};
        for (int c = 0; c < captions.size(); ++c)
            writer.writeText(0, c, captions[c]);
        const QStringList first{"A100", "衬", "红", "S", "件"};
        for (int c = 0; c < first.size(); ++c)
            writer.writeText(1, c, first[c]);
        writer.writeNumber(1, 5, 7);
        writer.writeText(1, 6, "前缀");
        const QStringList second{"A100", "衬衫", "蓝", "M", "件", "x2"};
        for (int c = 0; c < second.size(); ++c)
            writer.writeText(2, c, second[c]);
        const QStringList third{"Z999", "不存在", "红", "S", "件"};
        for (int c = 0; c < third.size(); ++c)
            writer.writeText(3, c, third[c]);
        writer.writeNumber(3, 5, 1);
        writer.save();
    } else {
        path = folder.filePath(QStringLiteral("count.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(gbk(QStringLiteral("备注,货号,品名规格,颜色,尺码,单位,盘点数量\r\n"
                                      "前缀,A100,衬,红,S,件,7\r\n"
                                      ",A100,\"衬衫\",蓝,M,件,x2\r\n"
                                      ",,,,,,\r\n"
                                      ",Z999,不存在,红,S,件,1\r\n")));
    }
    QList<CountSheetRow> sheet;
    try {
        sheet = ReadCountSheet(path);
    } catch (const sheet::SheetError &error) {
        QFAIL(qPrintable(error.message()));
    }
    QCOMPARE(rows(sheet), QStringLiteral("A100|衬|红|S|件|7 A100|衬衫|蓝|M|件|x2 Z999|不存在|红|S|件|1"));
}

void TestCountFiles::unreadableSheets()
{
    QTemporaryDir folder;
    // A sheet without the count column names what is missing.
    const QString csv = folder.filePath(QStringLiteral("wrong.csv"));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QString("货号,品名规格,颜色,尺码,数量\nA100,衬衫,红,S,1\n").toUtf8());
    file.close();
    try {
        ReadCountSheet(csv);
        QFAIL("a sheet without 单位 and 盘点数量 was read");
    } catch (const sheet::SheetError &error) {
        QCOMPARE(error.message(), QStringLiteral("工作表缺少列：单位、盘点数量"));
    }
    // Text that is no workbook, and a kind of file that is no count sheet.
    const QString fake = folder.filePath(QStringLiteral("fake.xls"));
    QFile fakeFile(fake);
    QVERIFY(fakeFile.open(QIODevice::WriteOnly));
    fakeFile.write("not a workbook");
    fakeFile.close();
    for (const QString &path : {fake, folder.filePath(QStringLiteral("count.txt")), folder.filePath(QStringLiteral("missing.xlsx"))})
        QVERIFY_THROWS_EXCEPTION(sheet::SheetError, sheet::ReadFirstSheet(path));
}

QTEST_MAIN(TestCountFiles)
#include "tst_countfiles.moc"
