/*
 * Checks the statement-text helpers against fixed expectations and against each other.
 * SelectStatement::read must give the same base table as TableOfSql, and ColumnOfAlias must give
 * each aliased item's expression as SelectStatement reads it. TableWrittenBy finds the target of a
 * write statement, parameterNames collects named parameters, and CaptionSelect rewrites a select
 * list using a lookup function. Most checks are data-driven, so each row goes through one shared
 * comparison. The fixtures are a caption lookup keyed by upper-case names and one base statement
 * with joins, sub-selects and aliases for ColumnOfAlias.
 */
#include "common/sqltext.h"
#include "platform/db/selectstatement.h"
#include <QHash>
#include <QtTest>

using namespace vestra;

namespace {

// A small data dictionary; the lookup ignores case, as the real one does.
QString caption(const QString &fieldName)
{
    // Keys are stored upper-case and the argument is upper-cased before lookup, so "pm", "Pm" and
    // "PM" find the same caption. An unknown name gives an empty string, and the captionSelect
    // rows expect such a name to be captioned with itself (XYZ as XYZ).
    static const QHash<QString, QString> dictionary{
        {"ITEM", "货号"}, {"PM", "品名"},       {"SL", "数量"},        {"DWMC", "单位名称"},
        {"MC", "名称"},   {"PASSWORD", "密码"}, {"VENDOR", "供应商"}, {"JE", "金额(元)"},
    };
    return dictionary.value(fieldName.toUpper());
}

// Mixes table aliases of both cases (K and k), an alias on a qualified column, a sub-select and an
// isnull call in the list, a bare unaliased column, a double blank before from, and a sub-select
// in the where, so the alias lookup has to stop at the outer from.
const QString Base = QStringLiteral(
    "select C.selFlag as itemGX,K.item,k.tm,C.pm,(select mc from dw where dh=C.dwdh) as dwmc,"
    "isnull(K.cksl,0) as cksl, password  from cpkc K left outer join cpda C on K.item=C.item "
    "where K.tm='6901' and K.item in (select item from cpda where flag=1)");

} // namespace

class TestSqlText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every reader of a statement agrees on its shape: the base table
    // (TableOfSql, the dataset's write target), the result names, and where
    // a condition belongs in each select (ahead of GROUP BY / ORDER BY,
    // never inside a comment, ANDed in brackets to a condition with an OR).
    void statementShape_data()
    {
        // The placeholder X marks where a condition goes. The test builds the no-rows form by
        // replacing X with 1=0, case-sensitively, so no row may contain an upper-case X anywhere
        // else.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("withCondition");
        QTest::newRow("join, order by")
            << "select D.item, C.pm 品名 from xsdcb D left join cpda C on D.item=C.item where D.xsdh='x1' order by D.item"
            << "xsdcb" << QStringList{"item", "品名"}
            << "select D.item, C.pm 品名 from xsdcb D left join cpda C on D.item=C.item where D.xsdh='x1' and X order by D.item";
        QTest::newRow("sub-select in the list")
            << "select item,(select mc from dw where dh=C.dwdh) as dwmc from cpda C"
            << "cpda" << QStringList{"item", "dwmc"}
            << "select item,(select mc from dw where dh=C.dwdh) as dwmc from cpda C where X";
        // The from is a derived table, so no base table is expected; the inner where is left
        // alone, and X joins the outer where ahead of group by.
        QTest::newRow("derived table, group by")
            << "select M.item from (select item from cpkc where cksl>0) M where M.item>'A' group by M.item"
            << "" << QStringList{"item"}
            << "select M.item from (select item from cpkc where cksl>0) M where M.item>'A' and X group by M.item";
        // The table comes from the first select. Each select gets X: the first ANDs it to its
        // where, the second gains a new where, and the trailing order by stays after the last
        // select.
        QTest::newRow("union: first select's table, every select conditioned")
            << "select item from cpkc where ckdh='01' union all select item from cpkcls order by item"
            << "cpkc" << QStringList{"item"}
            << "select item from cpkc where ckdh='01' and X union all select item from cpkcls where X order by item";
        // A bracketed name, a double-quoted name and string literals that contain "from" are all
        // passed over. TableOfSql must return the unquoted, lower-case "cpda" from "Cpda".
        QTest::newRow("quoted names and strings with from")
            << "select [from] as \"from x\", 'from y' as t from \"Cpda\" where pm='a from b'"
            << "cpda" << QStringList{"from x", "t"}
            << "select [from] as \"from x\", 'from y' as t from \"Cpda\" where pm='a from b' and X";
        // The where goes before the trailing line comment, where it would otherwise be commented
        // out; "from" and "where" inside comments do not count.
        QTest::newRow("comments")
            << "select item -- from comment\n, pm /* from c */ from cpda -- where\n"
            << "cpda" << QStringList{"item", "pm"}
            << "select item -- from comment\n, pm /* from c */ from cpda where X -- where\n";
        // An existing condition with an OR is bracketed before X is ANDed to it; without the
        // brackets, X would bind only to the second alternative.
        QTest::newRow("or in the condition")
            << "select * from cpda where flag=1 or flag is null order by item"
            << "cpda" << QStringList{"*"}
            << "select * from cpda where (flag=1 or flag is null) and X order by item";
        // The new where goes ahead of group by, and having is left untouched.
        QTest::newRow("group by, having")
            << "select item, sum(sl) sl from xsdcb group by item having sum(sl)>0"
            << "xsdcb" << QStringList{"item", "sl"}
            << "select item, sum(sl) sl from xsdcb where X group by item having sum(sl)>0";
        // The schema prefix is dropped from both the table and the item name, and an unaliased
        // case expression has an empty name.
        QTest::newRow("top, schema")
            << "select top 10 dbo.cpda.item, case when flag=1 then 'y' end from dbo.cpda"
            << "cpda" << QStringList{"item", ""}
            << "select top 10 dbo.cpda.item, case when flag=1 then 'y' end from dbo.cpda where X";
        // No table and one empty name, yet a where is still appended.
        QTest::newRow("no from") << "select getdate()" << "" << QStringList{""} << "select getdate() where X";
    }
    void statementShape()
    {
        QFETCH(QString, statement);
        QFETCH(QString, table);
        QFETCH(QStringList, names);
        QFETCH(QString, withCondition);
        const auto shape = db::SelectStatement::read(statement);
        QCOMPARE(TableOfSql(statement), table);
        // baseTable is lower-cased before the comparison, so only TableOfSql is held to the exact
        // lower-case text.
        QCOMPARE(shape.baseTable().toLower(), table);
        QStringList read;
        for (const auto &item : shape.items())
            read.append(item.name);
        QCOMPARE(read, names);
        QCOMPARE(shape.withCondition("X"), withCondition);
        // For example, the OR row must give "select * from cpda where (flag=1 or flag is null) and
        // 1=0 order by item".
        QCOMPARE(shape.withoutRows(), QString(withCondition).replace("X", "1=0"));
        // The caption reader finds the same items, whatever their case.
        for (const auto &item : shape.items())
            if (!item.alias.isEmpty())
                QCOMPARE(ColumnOfAlias(item.alias, statement), item.expression.toUpper());
    }

    // Leading blanks and comments are skipped, and the schema and brackets are stripped. Unlike
    // TableOfSql, the case is kept (Sjzdcb). Delete works with or without from, while a select or
    // a word that merely begins with "update" gives an empty string.
    void tableWrittenBy()
    {
        QCOMPARE(db::TableWrittenBy("insert into sjzdcb (fieldname) values ('x')"), "sjzdcb");
        QCOMPARE(db::TableWrittenBy("  -- a note\nUPDATE dbo.[Sjzdcb] set bz='from t'"), "Sjzdcb");
        QCOMPARE(db::TableWrittenBy("delete sjzdcb where 1=1"), "sjzdcb");
        QCOMPARE(db::TableWrittenBy("delete from sjzdcb"), "sjzdcb");
        QCOMPARE(db::TableWrittenBy("select * from sjzdcb"), "");
        QCOMPARE(db::TableWrittenBy("updated"), "");
    }

    // Only A and b come back. The quoted ':no', the comment parameters :nor and :c, the cast
    // x::int and the bracketed [x:y] are skipped. :a is dropped after :A, so duplicates are
    // matched regardless of case and the first spelling is kept.
    void parameterNames()
    {
        QCOMPARE(db::SelectStatement::parameterNames(
                     "select * from t where a=:A and b=':no' and c=:b -- :nor\n and d=x::int and e=:a /* :c */ and [x:y]=1"),
                 (QStringList{"A", "b"}));
    }

    // The first table after the outer from, lower-cased. It is found across CR LF or LF breaks,
    // but not inside literals or longer names (fromck). A comma join gives only the first table.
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

    // A bare item gains a lower-case "as" and its caption, while an existing AS is upper-cased and
    // its alias is replaced when the lookup knows it. Everything after the leading select and
    // distinct is upper-cased, literals included, and blanks and line breaks are kept. count(*)
    // and * get no alias. A caption containing brackets is double-quoted. Commas inside brackets
    // do not split items. Neither password nor the letters END inside VENDOR are taken as
    // keywords.
    void captionSelect_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("captioned");
        QTest::newRow("join, blanks kept")
            << "select D.item, C.pm from xsdcb D left join cpda C on D.item=C.item where D.xsdh='x1'"
            << "select D.ITEM as 货号, C.PM as 品名 FROM XSDCB D LEFT JOIN CPDA C ON D.ITEM=C.ITEM WHERE D.XSDH='X1'";
        QTest::newRow("distinct") << "select distinct item,pm from cpda"
                                  << "select distinct ITEM as 货号,PM as 品名 FROM CPDA";
        QTest::newRow("top") << "select top 10 item from cpda" << "select TOP 10 ITEM as 货号 FROM CPDA";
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

    // The alias is matched regardless of case and surrounding blanks, and its expression comes
    // back upper-cased. An unaliased qualified column resolves by its bare name (item gives
    // K.ITEM). When nothing resolves, the argument comes back exactly as given: password appears
    // bare in the list, and cbj is not in it at all.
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
