// The count files a stocktaking reads, without a window: counting-machine
// text in UTF-8, UTF-16 or GBK, and count spreadsheets as .xlsx, .xls and .csv.
#include "documents/stocktaking.h"
#include "platform/sheet/sheetfiles.h"
#include "platform/sheet/sheetwriter.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace vestra;

namespace {

// Encodes the text as GBK bytes, for the GBK machine file, the mixed-encoding row and the GBK csv.
QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

// Renders the lines read as barcode=quantity, joined by spaces in file order, so a barcode read
// twice shows twice, e.g. "6900001=3 条码甲=2.5 6900001=4".
QString lines(const CountMachineFile &file)
{
    QStringList result;
    for (const CountMachineLine &line : file.lines)
        result << line.barcode + QLatin1Char('=') + line.quantity.toString();
    return result.join(QLatin1Char(' '));
}

// Renders each row as its six fields joined by '|' and the rows joined by spaces, e.g.
// "A100|衬|红|S|件|7", so order, blanks and text quantities all count in the comparison.
QString rows(const QList<CountSheetRow> &sheet)
{
    QStringList result;
    for (const CountSheetRow &row : sheet)
        result << QStringList{row.item, row.name, row.colour, row.size, row.unit, row.quantity}.join(QLatin1Char('|'));
    return result.join(QLatin1Char(' '));
}

} // namespace

// Each _data slot supplies rows for the slot of the same name; QTest runs that slot once per row
// and QTEST compares against the row's column of that name.
class TestCountFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countMachineFiles_data();
    void countMachineFiles();
    void binaryCountMachineFiles();
    void countSheets_data();
    void countSheets();
    void unreadableSheets();
};

void TestCountFiles::countMachineFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("refused");

    // Writes each QChar as two bytes, low byte first when little is set, optionally after a
    // byte-order mark; '1' (0x0031) becomes 31 00 little-endian and 00 31 big-endian.
    const auto utf16 = [](const QString &text, bool little, bool mark) {
        QByteArray bytes = mark ? QByteArray(little ? "\xFF\xFE" : "\xFE\xFF") : QByteArray();
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            bytes.append(little ? low : high).append(little ? high : low);
        }
        return bytes;
    };
    // The first field of a line is not part of the result; the blank line yields nothing, and the
    // repeated barcode stays as two lines rather than one summed line.
    QTest::newRow("utf-8, CRLF, blank lines, same barcode twice")
        << QString("1,6900001,3\r\n\r\n2,条码甲,2.5\r\n3,6900001,4\r\n").toUtf8() << "6900001=3 条码甲=2.5 6900001=4" << "";
    QTest::newRow("utf-8 with byte-order mark")
        << (QByteArray("\xEF\xBB\xBF") + QString("机,条码甲,1").toUtf8()) << "条码甲=1" << "";
    QTest::newRow("gbk") << gbk(QStringLiteral("机1,条码甲,7\n2,6900002,1\n")) << "条码甲=7 6900002=1" << "";
    QTest::newRow("utf-16 le with mark") << utf16(QStringLiteral("机1,条码甲,7\r\n2,6900002,1\r\n"), true, true)
                                         << "条码甲=7 6900002=1" << "";
    QTest::newRow("utf-16 be with mark") << utf16(QStringLiteral("机1,条码甲,7\r\n2,6900002,1\r\n"), false, true)
                                         << "条码甲=7 6900002=1" << "";
    QTest::newRow("utf-16 le without mark") << utf16(QStringLiteral("1,6900001,7\r\n2,6900002,1\r\n"), true, false)
                                            << "6900001=7 6900002=1" << "";
    // Faulty lines are refused one by one, with their reasons; the others are read.
    QTest::newRow("blanks around, extra commas stay in the quantity")
        << QByteArray("1, 6900001 , 2 \n2,6900002,3,4\n3,6900003,1\n") << "6900001=2 6900003=1"
        << "2:6900002:3,4:数量不是数字";
    // Refused lines read as lineNo:barcode:value:reason; a line with fewer than two commas has an
    // empty barcode and its whole text as the value, e.g. "2::6900002;5".
    QTest::newRow("fewer than two commas, empty barcode, empty quantity")
        << QByteArray("1,6900001,2\n6900002;5\n3,,1\n4,6900004,\n5,6900005,1\n") << "6900001=2 6900005=1"
        << "2::6900002;5:格式不对 3::1:条码为空 4:6900004::数量为空";
    // Each quantity here is refused, so no line is read; 1e3 counts as not a number rather than as
    // 1000.
    QTest::newRow("quantities the column cannot take")
        << QByteArray("1,A,-5\n2,B,99999999999999\n3,C,922337203685477.5807\n4,D,1.234\n5,E,10000000000\n"
                      "6,F,1e3\n7,G,99999999999999999999999\n")
        << "" << "1:A:-5:数量不能为负数 2:B:99999999999999:数量超出范围 3:C:922337203685477.5807:数量超出范围 "
                 "4:D:1.234:数量的小数位数太多 5:E:10000000000:数量超出范围 6:F:1e3:数量不是数字 "
                 "7:G:99999999999999999999999:数量超出范围";
    // Read quantities are normalised: -0 becomes 0, full-width １２．５ becomes 12.5, 1.2500 becomes
    // 1.25 and +3 becomes 3.
    QTest::newRow("quantities it takes: the largest, -0, full-width digits, trailing zeros")
        << QString("1,A,9999999999.99\n2,B,-0\n3,C,１２．５\n4,D,1.2500\n5,E,+3\n").toUtf8()
        << "A=9999999999.99 B=0 C=12.5 D=1.25 E=3" << "";
    QTest::newRow("a line of 10 MB is refused and the next one read")
        << (QByteArray("1,6900001,1\n2,") + QByteArray(10 * 1024 * 1024, '7') + QByteArray(",1\n3,6900003,2\n"))
        << "6900001=1 6900003=2" << "2::2,7777777777777777777777777777…:这一行太长（超过1024个字节）";
    // The GBK bytes in a file begun as UTF-8 are shown as question marks in the refused value, and
    // only that line is refused.
    QTest::newRow("a line not in the encoding the file began with")
        << (QString("1,条码甲,1\n").toUtf8() + gbk(QStringLiteral("2,条码乙,1\n")) + QByteArray("3,6900003,2\n"))
        << "条码甲=1 6900003=2" << "2::2,??????,1:含有不能识别的字符（文件的编码不是UTF-8、UTF-16或GBK）";
    QTest::newRow("padded with zeros and end-of-file marks")
        << (QByteArray("1,6900001,1\r\n2,6900002,2\r\n") + QByteArray(600, '\0') + "\x1A") << "6900001=1 6900002=2" << "";
    QTest::newRow("control characters") << QByteArray("1,69\x01" "01,1\n2,6900002,1\n") << "6900002=1"
                                        << "1::1,69?01,1:含有不是文字的字符";
}

void TestCountFiles::countMachineFiles()
{
    QFETCH(QByteArray, bytes);
    // Every row here is text, so isText must hold before the lines are compared.
    const CountMachineFile file = ParseCountMachineFile(bytes);
    QVERIFY(file.isText);
    QTEST(lines(file), "lines");
    QStringList refused;
    for (const RefusedCountLine &line : file.refused)
        refused << QStringLiteral("%1:%2:%3:%4").arg(line.lineNo).arg(line.barcode, line.value, line.reason.section(u'，', 0, 0));
    QTEST(refused.join(QLatin1Char(' ')), "refused");
}

// Files that are no text are refused as a whole; text with a few odd bytes is not.
void TestCountFiles::binaryCountMachineFiles()
{
    // The length 20 is given because the literal contains zero bytes, which would otherwise end
    // the array early; 4000 zero bytes follow the header.
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20);
    png += QByteArray(4000, '\0');
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise.append(char((i * 7919) % 30 + 1)); // control characters, no zero bytes
    for (const QByteArray &bytes : {png, noise}) {
        const CountMachineFile file = ParseCountMachineFile(bytes);
        QVERIFY(!file.isText);
        QVERIFY(file.lines.isEmpty() && file.refused.isEmpty());
    }
    // A trailing 0x1A alone leaves the file text.
    QVERIFY(ParseCountMachineFile(QByteArray("1,6900001,1\x1a")).isText); // a DOS end-of-file mark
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
    // The temporary folder and the files written into it are removed when the test ends.
    QTemporaryDir folder;
    QString path;
    if (kind == QLatin1String("xls")) {
        // QFINDTESTDATA yields an empty string when the file is not found, which is why the path
        // is checked.
        path = QFINDTESTDATA("data/count.xls");
        QVERIFY(!path.isEmpty());
    } else if (kind == QLatin1String("xlsx")) {
        path = folder.filePath(QStringLiteral("count.xlsx"));
        // The sheet is named 盘点 and the six captions come before a 备注 column, and the quantity 7
        // is written as a number while the expected result reads "7".
        sheet::SheetWriter writer(path, QStringLiteral("盘点"));
        const QStringList captions{"货号", "品名规格", "颜色", "尺码", "单位", "盘点数量", "备注"};
        for (int c = 0; c < captions.size(); ++c)
            writer.writeText(0, c, captions[c]);
        const QStringList first{"A100", "衬", "红", "S", "件"};
        for (int c = 0; c < first.size(); ++c)
            writer.writeText(1, c, first[c]);
        writer.writeNumber(1, 5, 7);
        writer.writeText(1, 6, "前缀");
        // The quantity x2 is text, and it is expected back unchanged.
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
        // Here 备注 comes first, one name is quoted and one row is all empty; only three rows are
        // expected, so the empty row yields none.
        file.write(gbk(QStringLiteral("备注,货号,品名规格,颜色,尺码,单位,盘点数量\r\n"
                                      "前缀,A100,衬,红,S,件,7\r\n"
                                      ",A100,\"衬衫\",蓝,M,件,x2\r\n"
                                      ",,,,,,\r\n"
                                      ",Z999,不存在,红,S,件,1\r\n")));
    }
    QList<CountSheetRow> sheet;
    // A SheetError is turned into a test failure that shows its message.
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
    // The header has 数量 but neither 单位 nor 盘点数量, and the message names both missing columns in
    // that order.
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
    // The .xls path holds plain text, count.txt is never written and missing.xlsx does not exist;
    // ReadFirstSheet must throw SheetError for each.
    for (const QString &path : {fake, folder.filePath(QStringLiteral("count.txt")), folder.filePath(QStringLiteral("missing.xlsx"))})
        QVERIFY_THROWS_EXCEPTION(sheet::SheetError, sheet::ReadFirstSheet(path));
}

QTEST_MAIN(TestCountFiles)
#include "tst_countfiles.moc"
