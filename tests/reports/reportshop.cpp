/*
 * Builds a fixed shop of master rows, sales, receipts and transfers, writes it through the given
 * connection, and returns the document lines so tests can recompute expected report figures.
 * Master rows run as plain statements. Document lines go in with bound parameters: a header on a
 * document's first line, then one detail row per line. categoryOf mirrors the categories the
 * master rows give the products.
 */
#include "reportshop.h"
#include "platform/db/connection.h"

#include <QSet>

namespace vestra::test {

namespace {

using db::Decimal;

// Shorthand for a whole-unit Decimal in the tables below.
Decimal d(int units)
{
    return Decimal(units);
}

} // namespace

// Matches the cplb of each cpda row: A100 is in the subcategory 001001 under 001, and any other
// item, X100 included, gives 003.
QString ReportShop::categoryOf(const QString &item) const
{
    if (item == QLatin1String("A100"))
        return QStringLiteral("001001");
    if (item == QLatin1String("A200"))
        return QStringLiteral("001");
    if (item == QLatin1String("B100"))
        return QStringLiteral("002");
    return QStringLiteral("003");
}

ReportShop addReportShop(db::Connection &c)
{
    // C01 appears twice, with khcsflag 1 as a customer and 2 as a supplier, each under its own
    // name.
    const QStringList master = {
        "insert into ck (dh,mc,flag) values ('01','总店',1)",
        "insert into ck (dh,mc,flag) values ('02','分店',1)",
        "insert into khcsda (khcsdh,khcsflag,mc,flag) values ('C01','1','甲客户',1)",
        "insert into khcsda (khcsdh,khcsflag,mc,flag) values ('C01','2','甲厂商',1)",
        "insert into khcsda (khcsdh,khcsflag,mc,flag) values ('C02','1','乙客户',1)",
        "insert into khcsda (khcsdh,khcsflag,mc,flag) values ('C03','1','丁客户',1)",
        "insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S01','2','丙厂商',1)",
        "insert into cplb (dh,mc,cs,flag) values ('001','男装',1,1)",
        "insert into cplb (dh,mc,cs,flag) values ('001001','衬衫',2,1)",
        "insert into cplb (dh,mc,cs,flag) values ('002','女装',1,1)",
        "insert into cplb (dh,mc,cs,flag) values ('003','鞋',1,1)",
        "insert into cpda (item,pm,dwdh,cplb,flag) values ('A100','男衬衫','001','001001',1)",
        "insert into cpda (item,pm,dwdh,cplb,flag) values ('A200','男夹克','001','001',1)",
        "insert into cpda (item,pm,dwdh,cplb,flag) values ('B100','连衣裙','006','002',1)",
        "insert into cpda (item,pm,dwdh,cplb,flag) values ('X100','皮鞋','004','003',1)",
        "insert into cm (dh,mc,flag) values ('S','S码',1)",
        "insert into cm (dh,mc,flag) values ('M','M码',1)",
        "insert into ys (dh,mc,flag) values ('R','红',1)",
        "insert into ys (dh,mc,flag) values ('B','黑',1)",
        "insert into ygda (dh,mc,ywyflag,flag) values ('Y01','王五',1,1)",
        "insert into ygda (dh,mc,ywyflag,flag) values ('Y02','赵六',1,1)",
    };
    for (const QString &statement : master)
        c.exec(statement);

    // Sales keep je = sl × dj − zj, so the first line is 2 × 100 − 20 = 180. The 2024-01-25 line
    // sells at price 0 against a cost of 40, X100 has cost 0, and the February sale lies outside
    // January.
    ReportShop shop;
    // number, date, customer, warehouse, -, term, salesman, item, size, colour, sl, dj, je, cbj, zj
    shop.sales = {
        {"202401050001", "2024-01-05", "C01", "01", "", "001", "Y01", "A100", "S", "R", d(2), d(100), d(180), d(60), d(20)},
        {"202401050001", "2024-01-05", "C01", "01", "", "001", "Y01", "B100", "M", "B", d(1), d(50), d(50), d(30), d(0)},
        {"202401100001", "2024-01-10", "C02", "02", "", "002", "Y02", "A200", "M", "B", d(3), d(80), d(240), d(50), d(0)},
        {"202401100001", "2024-01-10", "C02", "02", "", "002", "Y02", "X100", "S", "R", d(1), d(200), d(200), d(0), d(0)},
        {"202401200001", "2024-01-20", "C01", "01", "", "002", "Y01", "A100", "S", "R", d(1), d(100), d(100), d(60), d(0)},
        {"202401250001", "2024-01-25", "C03", "01", "", "001", "Y02", "A200", "M", "B", d(1), d(0), d(0), d(40), d(0)},
        {"202402150001", "2024-02-15", "C02", "01", "", "001", "Y01", "B100", "M", "B", d(5), d(50), d(250), d(30), d(0)},
    };
    // Receipts carry no cost or discount. 202401080001 comes from C01 in its supplier role, and
    // the March receipt lies outside January.
    shop.receipts = {
        {"202401030001", "2024-01-03", "S01", "01", "", "", "", "A100", "S", "R", d(10), d(60), d(600), {}, {}},
        {"202401030001", "2024-01-03", "S01", "01", "", "", "", "B100", "M", "B", d(5), d(30), d(150), {}, {}},
        {"202401080001", "2024-01-08", "C01", "02", "", "", "", "A200", "M", "B", d(4), d(50), d(200), {}, {}},
        {"202403010001", "2024-03-01", "S01", "01", "", "", "", "X100", "S", "R", d(2), d(100), d(200), {}, {}},
    };
    // Transfers have no partner. One goes from 02 back to 01, and one falls in February.
    shop.transfers = {
        {"202401110001", "2024-01-11", "", "01", "02", "", "", "A100", "S", "R", d(2), d(60), d(120), {}, {}},
        {"202401110001", "2024-01-11", "", "01", "02", "", "", "B100", "M", "B", d(1), d(30), d(30), {}, {}},
        {"202401120001", "2024-01-12", "", "02", "01", "", "", "A200", "M", "B", d(1), d(50), d(50), {}, {}},
        {"202402200001", "2024-02-20", "", "01", "02", "", "", "X100", "S", "R", d(1), d(100), d(100), {}, {}},
    };

    // One set of written numbers serves all three loops, so a multi-line document gets one header.
    // This works because the numbers differ across kinds.
    QSet<QString> headers;
    // xh counts on across all three loops: sales get 1–7, receipts 8–11 and transfers 12–15.
    int serial = 0;
    for (const ReportLine &line : std::as_const(shop.sales)) {
        if (!headers.contains(line.number)) {
            headers.insert(line.number);
            // The header takes warehouse, customer, date, term and salesman from the document's
            // first line only. It is written already checked ('1') with operator admin.
            c.exec("insert into xsdzb (xsdh,ckdh,khcsdh,djrq,fktj,ywy,czy,flag,checkflag) "
                   "values (:n,:ck,:kh,:d,:fk,:ywy,'admin',1,'1')",
                   {{"n", line.number}, {"ck", line.warehouse}, {"kh", line.partner}, {"d", line.date},
                    {"fk", line.term}, {"ywy", line.salesman}});
        }
        // Detail rows store zj and cbj exactly as listed above.
        c.exec("insert into xsdcb (xsdh,item,cmdh,ysdh,sl,dj,zj,je,cbj,xh,flag) "
               "values (:n,:item,:cm,:ys,:sl,:dj,:zj,:je,:cbj,:xh,1)",
               {{"n", line.number}, {"item", line.item}, {"cm", line.size}, {"ys", line.colour},
                {"sl", line.sl.toVariant()}, {"dj", line.dj.toVariant()}, {"zj", line.zj.toVariant()},
                {"je", line.je.toVariant()}, {"cbj", line.cbj.toVariant()}, {"xh", ++serial}});
    }
    for (const ReportLine &line : std::as_const(shop.receipts)) {
        if (!headers.contains(line.number)) {
            headers.insert(line.number);
            c.exec("insert into rkdzb (rkdh,ckdh,khcsdh,djrq,czy,flag,checkflag) values (:n,:ck,:kh,:d,'admin',1,'1')",
                   {{"n", line.number}, {"ck", line.warehouse}, {"kh", line.partner}, {"d", line.date}});
        }
        c.exec("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,dj,je,xh,flag) values (:n,:item,:cm,:ys,:sl,:dj,:je,:xh,1)",
               {{"n", line.number}, {"item", line.item}, {"cm", line.size}, {"ys", line.colour},
                {"sl", line.sl.toVariant()}, {"dj", line.dj.toVariant()}, {"je", line.je.toVariant()}, {"xh", ++serial}});
    }
    for (const ReportLine &line : std::as_const(shop.transfers)) {
        if (!headers.contains(line.number)) {
            headers.insert(line.number);
            // warehouse becomes ckdh1 and warehouse2 becomes ckdh2.
            c.exec("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,czy,flag,checkflag) values (:n,:o,:i,:d,'admin',1,'1')",
                   {{"n", line.number}, {"o", line.warehouse}, {"i", line.warehouse2}, {"d", line.date}});
        }
        c.exec("insert into dbdcb (dbdh,item,cmdh,ysdh,sl,dj,je,xh,flag) values (:n,:item,:cm,:ys,:sl,:dj,:je,:xh,1)",
               {{"n", line.number}, {"item", line.item}, {"cm", line.size}, {"ys", line.colour},
                {"sl", line.sl.toVariant()}, {"dj", line.dj.toVariant()}, {"je", line.je.toVariant()}, {"xh", ++serial}});
    }
    // Returns the same lines that were written, in the same order.
    return shop;
}

} // namespace vestra::test
