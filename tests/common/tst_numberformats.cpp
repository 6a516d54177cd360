// The one choice of number formats: a table of columns, as the windows name
// and caption them, and the format each shows in.
#include "common/numberformats.h"
#include <QtTest>

using namespace vestra;

class TestNumberFormats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void columns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("decimal");
        QTest::addColumn<QString>("format");
        const QString quantity = QuantityFormat;
        const QString money = MoneyFormat;
        // Quantities by name or caption, wherever they show.
        QTest::newRow("line quantity") << "sl" << "数量" << true << quantity;
        QTest::newRow("stock") << "cksl" << "库存数量" << true << quantity;
        QTest::newRow("report alias") << "xssl" << "销售数量" << true << quantity;
        QTest::newRow("translated caption") << "销售数量" << "销售数量" << true << quantity;
        QTest::newRow("counted") << "pdsl" << "盘点数" << true << quantity;
        QTest::newRow("picked") << "selqty" << "选择数" << true << quantity;
        // Prices, amounts, costs and profits are money.
        QTest::newRow("price") << "dj" << "单价" << true << money;
        QTest::newRow("amount") << "je" << "金额" << true << money;
        QTest::newRow("retail price") << "lsj" << "零售价" << true << money;
        QTest::newRow("cost amount") << "cbje" << "成本金额" << true << money;
        QTest::newRow("profit") << "xslr" << "利润" << true << money;
        QTest::newRow("translated amount") << "销售金额" << "销售金额" << true << money;
        // Rates keep their own; whole numbers, texts and dates have none.
        QTest::newRow("discount rate") << "zk" << "折扣率" << true << QString();
        QTest::newRow("margin rate") << "mll" << "毛利率" << true << QString();
        QTest::newRow("percent caption") << "zkl" << "折扣%" << true << QString();
        QTest::newRow("line number") << "xh" << "序号" << false << QString();
        QTest::newRow("integer quantity") << "sl" << "数量" << false << QString();
        QTest::newRow("name") << "pm" << "品名" << false << QString();
    }

    void columns()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(bool, decimal);
        QFETCH(QString, format);
        QCOMPARE(NumberFormatOf(name, caption, decimal), format);
    }
};

QTEST_MAIN(TestNumberFormats)
#include "tst_numberformats.moc"
