#include "common/sqltext.h"
#include <QHash>
#include <QtTest>

using namespace vestra;

namespace {

// A small data dictionary; the lookup ignores case, as the real one does.
QString caption(const QString &fieldName)
{
    static const QHash<QString, QString> dictionary{
        {"ITEM", "货号"}, {"PM", "品名"},       {"SL", "数量"},        {"DWMC", "单位名称"},
        {"MC", "名称"},   {"PASSWORD", "密码"}, {"VENDOR", "供应商"}, {"JE", "金额(元)"},
    };
    return dictionary.value(fieldName.toUpper());
}

const QString Base = QStringLiteral(
    "select C.selFlag as itemGX,K.item,k.tm,C.pm,(select mc from dw where dh=C.dwdh) as dwmc,"
    "isnull(K.cksl,0) as cksl, password  from cpkc K left outer join cpda C on K.item=C.item "
    "where K.tm='6901' and K.item in (select item from cpda where flag=1)");

} // namespace

class TestSqlText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tableOfSql_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("table");
        QTest::newRow("where clause") << "select * from cpda where item='1'" << "cpda";
        QTest::newRow("upper case") << "SELECT * FROM CPDA" << "cpda";
        QTest::newRow("next line, CR") << "select * from cpda\r\nwhere flag=1" << "cpda";
        QTest::newRow("next line, LF") << "select *\nfrom\ncpda\nwhere flag=1" << "cpda";
        QTest::newRow("sub-select in list") << "select a,(select mc from dw where dh=a.dw) as m from cpda a" << "cpda";
        QTest::newRow("sub-select in where") << "select * from xsdcb where xsdh in (select xsdh from xsdzb)" << "xsdcb";
        QTest::newRow("from in a literal") << "select 'from x' as t from cpkc" << "cpkc";
        QTest::newRow("from inside a name") << "select fromck from dbdzb" << "dbdzb";
        QTest::newRow("comma join") << "select * from cpda,cpkc" << "cpda";
        QTest::newRow("no from") << "select getdate()" << "";
    }

    void tableOfSql()
    {
        QFETCH(QString, statement);
        QFETCH(QString, table);
        QCOMPARE(TableOfSql(statement), table);
    }

    void captionSelect_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("captioned");
        QTest::newRow("join, blanks kept")
            << "select D.item, C.pm from xsdcb D left join cpda C on D.item=C.item where D.xsdh='x1'"
            << "select D.ITEM as 货号, C.PM as 品名 FROM XSDCB D LEFT JOIN CPDA C ON D.ITEM=C.ITEM WHERE D.XSDH='X1'";
        QTest::newRow("distinct") << "select distinct item,pm from cpda"
                                  << "select distinct ITEM as 货号,PM as 品名 FROM CPDA";
        QTest::newRow("isnull with comma") << "select item,isnull(sl,0) as sl from cpkc"
                                           << "select ITEM as 货号,ISNULL(SL,0) AS 数量 FROM CPKC";
        QTest::newRow("password is no alias") << "select dh,password from ygda"
                                              << "select DH as DH,PASSWORD as 密码 FROM YGDA";
        QTest::newRow("alias without caption") << "select item, cbj as 成本价 from cpda"
                                               << "select ITEM as 货号, CBJ AS 成本价 FROM CPDA";
        QTest::newRow("name without caption") << "select item,xyz from t" << "select ITEM as 货号,XYZ as XYZ FROM T";
        QTest::newRow("letters END in a name") << "select D.vendor from t D" << "select D.VENDOR as 供应商 FROM T D";
        QTest::newRow("sub-select item")
            << "select item,(select mc from dw where dh=C.dwdh) as dwmc from cpda C"
            << "select ITEM as 货号,(SELECT MC FROM DW WHERE DH=C.DWDH) AS 单位名称 FROM CPDA C";
        QTest::newRow("sub-select in where") << "select item from cpda where item in (select item from cpkc)"
                                             << "select ITEM as 货号 FROM CPDA WHERE ITEM IN (SELECT ITEM FROM CPKC)";
        QTest::newRow("derived table") << "select cxrq,item from (select a from b union select c from d) as M"
                                       << "select CXRQ as CXRQ,ITEM as 货号 FROM (SELECT A FROM B UNION SELECT C FROM D) AS M";
        QTest::newRow("expressions") << "select sum(sl) as sl, count(*), * from cpkc"
                                     << "select SUM(SL) AS 数量, COUNT(*), * FROM CPKC";
        QTest::newRow("caption quoted") << "select je from xsdcb" << "select JE as \"金额(元)\" FROM XSDCB";
        QTest::newRow("line break before from") << "select item\nfrom cpda" << "select ITEM as 货号\nFROM CPDA";
        QTest::newRow("from in a literal") << "select item from cpda where pm='from A, B'"
                                           << "select ITEM as 货号 FROM CPDA WHERE PM='FROM A, B'";
    }

    void captionSelect()
    {
        QFETCH(QString, statement);
        QFETCH(QString, captioned);
        QCOMPARE(CaptionSelect(statement, caption), captioned);
    }

    void columnOfAlias_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("column");
        QTest::newRow("sub-select") << "dwmc" << "(SELECT MC FROM DW WHERE DH=C.DWDH)";
        QTest::newRow("isnull") << "cksl" << "ISNULL(K.CKSL,0)";
        QTest::newRow("qualified alias") << " itemGX " << "C.SELFLAG";
        QTest::newRow("qualified name") << "item" << "K.ITEM";
        QTest::newRow("password") << "password" << "password";
        QTest::newRow("no such item") << "cbj" << "cbj";
    }

    void columnOfAlias()
    {
        QFETCH(QString, alias);
        QFETCH(QString, column);
        QCOMPARE(ColumnOfAlias(alias, Base), column);
    }
};

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
