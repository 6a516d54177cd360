// The sales and transfer windows on the generated shop (10 warehouses,
// 1,000,000 stock rows, 3,000,000 document lines): saving a new 200-line
// sale (the negative-stock check over all its lines, the posting, header
// and lines) and a new 200-line transfer (out of one warehouse, into
// another), each through the window's save button. Each is compared with
// the same statements run with bare QSqlQuery. Every document made is
// deleted again, so the shop stays as generated.
// Build it without the sanitizers (a Release tree): the sanitizer build of
// the tests slows the window's own work many times over, the bare side not.
//   bench_sales [--sqlite-only] [--small]
#include "benchkit.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "documents/ufrmdbd.h"
#include "documents/ufrmxsd.h"
#include "framework/stockposting.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "shopgen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QToolButton>
#include <algorithm>

using namespace vestra;
using bench::median;
using bench::timed;
using bench::ratioLine;
using bench::ShopGenerator;
using db::Decimal;

namespace {

// Each document gets this many lines. randomLines needs at least this many distinct model and size
// pairs in the shop, or it cannot finish.
constexpr int Lines = 200;
// Each side is timed this many times per document kind, and the median of the runs is reported.
constexpr int Runs = 7;
QTextStream &out = bench::out();

// One document line. item and ysdh come from the model and cmdh from the size. sl is drawn from 1
// to 3 and dj from 100 to 149, and the line's je is written as sl*dj.
struct Line {
    QString item, cmdh, ysdh;
    int sl = 1;
    int dj = 1;
};

// Draws lines until it has Lines of them. A drawn model and size pair that is already taken is
// drawn again. Item and colour both follow from the model, so no stock key appears twice in a
// document.
QList<Line> randomLines(const bench::ShopSize &size, QRandomGenerator &random)
{
    QList<Line> lines;
    // Keeping keys unique matters because the single upsert statement must not hit the same cpkc
    // row twice.
    QSet<QPair<int, int>> taken;
    while (lines.size() < Lines) {
        const int model = 1 + int(random.bounded(size.models));
        const int sz = 1 + int(random.bounded(ShopGenerator::Sizes));
        if (taken.contains({model, sz}))
            continue;
        taken.insert({model, sz});
        // For example, a quantity of 2 at price 120 gives a line whose je comes to 240 in the bare
        // inserts.
        lines.append({ShopGenerator::item(model), ShopGenerator::sizeCode(sz), ShopGenerator::colourCode(model),
                      1 + int(random.bounded(3)), 100 + int(random.bounded(50))});
    }
    return lines;
}

// The statements of a save run bare: the number and closing checks, for a
// sale the stock of every line in one statement, then in one transaction
// one increment per stock key (a missing row created with the barcode of its
// product, size and colour), the header and the lines.
class BareDocument {
public:
    // m_pg picks between the PostgreSQL and the SQLite forms of the statements below. The handle
    // shares the window's connection.
    explicit BareDocument(db::Connection &connection)
        : m_db(connection.database()), m_pg(connection.backend() == db::Backend::PostgreSQL)
    {
    }

    // Runs in order: the closing-date and number checks, the negative-stock check, then the stock,
    // header and lines in one transaction.
    void sale(const QString &number, const QString &warehouse, const QList<Line> &lines)
    {
        const QString no = db::QuotedStr(number);
        const QString ck = db::QuotedStr(warehouse);
        // These two look-ups match the checks the save makes first. Only their cost is measured;
        // their rows are not read.
        exec(QStringLiteral("select max(djrq) from jzzqbzb where ckdh=") + ck);
        exec(QStringLiteral("select 1 from xsdzb where xsdh=") + no);
        // Builds one values row per line: its index, item, size and colour. For example, the first
        // row is "(0,'…'::citext,…)" on PostgreSQL, and the later rows carry no cast.
        QStringList keys;
        for (const Line &l : lines)
            keys << QLatin1Char('(') + QString::number(keys.size()) + QLatin1Char(',') + text(l.item, keys.isEmpty())
                        + QLatin1Char(',') + text(l.cmdh, keys.isEmpty()) + QLatin1Char(',')
                        + text(l.ysdh, keys.isEmpty()) + QLatin1Char(')');
        // Each line one look-up in the stock's key: joined on PostgreSQL,
        // in sub-selects on SQLite (where a join reads the whole stock table
        // into a filter first).
        const QString keyList = QStringLiteral("(values ") + keys.join(QLatin1Char(',')) + QStringLiteral(") v");
        const QString lookup = QStringLiteral("from cpkc C where C.ckdh=") + ck
                               + QStringLiteral(" and C.item=v.column2 and C.cmdh=v.column3 and C.ysdh=v.column4)");
        // Selects the lines whose stock would read below zero, in line order. On SQLite a missing
        // stock row gives a null cksl, which fails cksl<0, so such a line is not listed.
        const QString check =
            m_pg ? QString(QStringLiteral("select v.column1,C.item,(select mc from ys where dh=C.ysdh),(select mc from cm "
                                          "where dh=C.cmdh) from ")
                           + keyList + QStringLiteral(" join cpkc C on C.ckdh=") + ck
                           + QStringLiteral(" and C.item=v.column2 and C.cmdh=v.column3 and C.ysdh=v.column4 where "
                                            "coalesce(C.cksl,0)<0 order by v.column1"))
                 : QStringLiteral("select n,item,(select mc from ys where dh=y),(select mc from cm where dh=c) from "
                                  "(select v.column1 as n,v.column3 as c,v.column4 as y,(select C.item ")
                       + lookup + QStringLiteral(" as item,(select ifnull(C.cksl,0) ") + lookup
                       + QStringLiteral(" as cksl from ") + keyList + QStringLiteral(") L where cksl<0 order by n");
        // Every row is read so that fetching the result is part of the time, as it is for the
        // window.
        QSqlQuery negative = exec(check);
        while (negative.next()) {
        }
        // The stock changes, the header and the lines commit together or not at all.
        begin();
        // Each line takes its quantity out of the warehouse, so a line with sl 3 gives a delta of
        // -3.
        QStringList rows;
        for (const Line &l : lines)
            rows << stockRow(warehouse, l, -l.sl, rows.isEmpty());
        upsert(rows);
        exec(QStringLiteral("insert into xsdzb (xsdh,ckdh,khcsdh,djrq,czy,flag,checkflag) values (") + no
             + QLatin1Char(',') + ck + QStringLiteral(",'KH001','2030-01-01 00:00:00','admin',1,'1')"));
        // xh numbers the lines from 1, in the order they were drawn.
        int xh = 0;
        QStringList values;
        for (const Line &l : lines)
            values << QLatin1Char('(') + no + QLatin1Char(',') + db::QuotedStr(l.item) + QLatin1Char(',')
                          + db::QuotedStr(l.cmdh) + QLatin1Char(',') + db::QuotedStr(l.ysdh) + QLatin1Char(',')
                          + QString::number(l.sl) + QStringLiteral(",150,100,") + QString::number(l.dj)
                          + QLatin1Char(',') + QString::number(l.sl * l.dj) + QStringLiteral(",60,0,0,")
                          + QString::number(++xh) + QLatin1Char(')');
        // 200 lines go out as two inserts of 100.
        insertLines(QStringLiteral("insert into xsdcb (xsdh,item,cmdh,ysdh,sl,lsj,zk,dj,je,cbj,zj,flag,xh) values "),
                    values);
        commit();
    }

    // Unlike sale, there is no negative-stock check. The stock moves in one statement of 2×Lines
    // rows.
    void transfer(const QString &number, const QString &from, const QString &to, const QList<Line> &lines)
    {
        const QString no = db::QuotedStr(number);
        exec(QStringLiteral("select max(djrq) from jzzqbzb where ckdh=") + db::QuotedStr(from));
        exec(QStringLiteral("select 1 from dbdzb where dbdh=") + no);
        begin();
        // The outgoing rows come first, so only the very first row carries the citext cast.
        QStringList rows;
        for (const Line &l : lines)
            rows << stockRow(from, l, -l.sl, rows.isEmpty());
        // Same keys in the other warehouse with a positive delta; from and to differ, so no key
        // repeats.
        for (const Line &l : lines)
            rows << stockRow(to, l, l.sl, false);
        upsert(rows);
        exec(QStringLiteral("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,czy,flag,checkflag) values (") + no
             + QLatin1Char(',') + db::QuotedStr(from) + QLatin1Char(',') + db::QuotedStr(to)
             + QStringLiteral(",'2030-01-01 00:00:00','admin',1,'1')"));
        int xh = 0;
        QStringList values;
        for (const Line &l : lines)
            values << QLatin1Char('(') + no + QLatin1Char(',') + db::QuotedStr(l.item) + QLatin1Char(',')
                          + db::QuotedStr(l.cmdh) + QLatin1Char(',') + db::QuotedStr(l.ysdh) + QLatin1Char(',')
                          + QString::number(l.sl) + QStringLiteral(",150,100,") + QString::number(l.dj)
                          + QLatin1Char(',') + QString::number(l.sl * l.dj) + QStringLiteral(",60,0,")
                          + QString::number(++xh) + QLatin1Char(')');
        insertLines(QStringLiteral("insert into dbdcb (dbdh,item,cmdh,ysdh,sl,lsj,zk,dj,je,cbj,flag,xh) values "),
                    values);
        commit();
    }

    // Takes a bare document's stock back and deletes it.
    void remove(const QString &headerTable, const QString &lineTable, const QString &numberColumn,
                const QString &number, const QList<std::pair<QString, int>> &warehouses, const QList<Line> &lines)
    {
        // Each delta is -sign×sl. With {{from,-1}}, a sale line of 2 puts +2 back into from. A
        // transfer also takes 2 back out of to.
        begin();
        QStringList rows;
        for (const auto &[warehouse, sign] : warehouses)
            for (const Line &l : lines)
                rows << stockRow(warehouse, l, -sign * l.sl, rows.isEmpty());
        upsert(rows);
        // Lines are deleted before their header.
        for (const QString &table : {lineTable, headerTable})
            exec(QStringLiteral("delete from ") + table + QStringLiteral(" where ") + numberColumn + QLatin1Char('=')
                 + db::QuotedStr(number));
        commit();
    }

private:
    // On PostgreSQL the first row's ::citext cast sets the column type for the whole values list.
    // On SQLite the value is passed plain.
    QString text(const QString &value, bool first) const
    {
        return db::QuotedStr(value) + (m_pg && first ? QStringLiteral("::citext") : QString());
    }
    // Gives one values row: warehouse, item, size, colour and the signed quantity change.
    QString stockRow(const QString &warehouse, const Line &l, int delta, bool first) const
    {
        return QLatin1Char('(') + text(warehouse, first) + QLatin1Char(',') + text(l.item, first) + QLatin1Char(',')
               + text(l.cmdh, first) + QLatin1Char(',') + text(l.ysdh, first) + QLatin1Char(',')
               + QString::number(delta) + QLatin1Char(')');
    }
    // A key with no row is inserted with the delta as its stock, for example -2 for a sale. Its tm
    // is copied from any row of the same item, size and colour, or left as '' when none exists. An
    // existing row adds the delta, and a zero delta leaves it untouched. The "where 1=1" lets
    // SQLite tell the select's end from the on conflict clause.
    void upsert(const QStringList &rows)
    {
        exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,tm) select v.column1,v.column2,v.column3,"
                            "v.column4,v.column5,coalesce((select max(t.tm) from cpkc t where t.item=v.column2 and "
                            "t.cmdh=v.column3 and t.ysdh=v.column4),'') from (values ")
             + rows.join(QLatin1Char(','))
             + QStringLiteral(") v where 1=1 on conflict (ckdh,item,cmdh,ysdh) do update set "
                              "cksl=coalesce(cpkc.cksl,0)+excluded.cksl where excluded.cksl<>0"));
    }
    // The lines a hundred to a statement.
    void insertLines(const QString &head, const QStringList &values)
    {
        // first steps 0, 100, …, so a final chunk may hold fewer than 100.
        for (qsizetype first = 0; first < values.size(); first += 100)
            exec(head + values.mid(first, 100).join(QLatin1Char(',')));
    }
    void begin()
    {
        // Any failure to begin or commit stops the program, so a timing never covers half a
        // document.
        if (!m_db.transaction())
            qFatal("begin failed");
    }
    void commit()
    {
        if (!m_db.commit())
            qFatal("commit failed");
    }
    // Returns the executed query so that callers can read its rows. On failure it stops the
    // program with the error and the first 300 characters of the statement.
    QSqlQuery exec(const QString &sql)
    {
        QSqlQuery query(m_db);
        if (!query.exec(sql))
            qFatal("bare statement failed: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql.left(300)));
        return query;
    }
    // A copy of the handle, so these statements share the connection and its transactions with the
    // windows.
    QSqlDatabase m_db;
    bool m_pg;
};

// Stops on a disabled button; otherwise the click would do nothing and the run would time an empty
// step.
void click(QToolButton *button)
{
    if (!button->isEnabled())
        qFatal("%s is not enabled", qPrintable(button->objectName()));
    button->click();
}

// Lines as the pickers add them: product, size, colour, quantity, price.
void enterLines(TfrmOrdMulite *window, const QList<Line> &lines)
{
    // Each line is appended, filled and posted on its own, so the detail dataset holds Lines
    // posted records before the save.
    db::DataSet *data = window->Detaildata;
    for (const Line &l : lines) {
        data->append();
        data->fieldByName(QStringLiteral("item"))->setAsString(l.item);
        data->fieldByName(QStringLiteral("cmdh"))->setAsString(l.cmdh);
        data->fieldByName(QStringLiteral("ysdh"))->setAsString(l.ysdh);
        data->fieldByName(QStringLiteral("sl"))->setAsDecimal(Decimal(l.sl));
        data->fieldByName(QStringLiteral("dj"))->setAsDecimal(Decimal(l.dj));
        data->post();
    }
}

// Uses the cached shop itself, not a copy. Every document made here is removed again within the
// same run.
void run(const QString &backend, const bench::ShopSize &size, forms::MessageScript &messages)
{
    const QString cs = ShopGenerator::cachedConnectionString(backend, size);
    ShopGenerator::ensure(cs, size, [](const QString &step) {
        out << "  " << step << '\n';
        out.flush();
    });
    createDMPublic();
    auto connection = std::make_unique<db::Connection>(cs);
    connection->open();
    DMPublic->useConnection(std::move(connection));
    db::Connection &c = *DMPublic->ADCNN;
    CurrentUserNo = CurrentRightsHolder = QStringLiteral("admin");
    createDMLookup();
    out << backend << QStringLiteral(": shop of %1 warehouses, %2 models, %3 document lines\n")
                          .arg(size.warehouses)
                          .arg(size.models)
                          .arg(size.documentLines);
    out.flush();

    auto *sale = CreateForm<Tfrmxsd>();
    auto *transfer = CreateForm<Tfrmdbd>();
    BareDocument bare(c);
    // A fixed seed, so every start of the program draws the same lines.
    QRandomGenerator random(11);
    QList<double> oursSale, bareSale, oursTransfer, bareTransfer;
    const QString from = ShopGenerator::warehouse(1), to = ShopGenerator::warehouse(2);
    for (int run = 0; run < Runs; ++run) {
        // A sale through the window's buttons; every negative-stock question answered Yes.
        click(sale->BtnAppend);
        // Warehouse and customer are set before the lines are entered.
        sale->MastData->fieldByName(QStringLiteral("ckdh"))->setAsString(from);
        sale->MastData->fieldByName(QStringLiteral("khcsdh"))->setAsString(QStringLiteral("KH001"));
        const QList<Line> lines = randomLines(size, random);
        enterLines(sale, lines);
        // Yes to every question the save will ask (the stock of the generated
        // shop may stand below zero).
        QList<StockLine> keys;
        // Queues exactly one Yes for each line that NegativeStockLines reports.
        for (const Line &l : lines)
            keys.append({l.item, l.cmdh, l.ysdh, Decimal(l.sl)});
        for (qsizetype i = NegativeStockLines(c, from, keys).size(); i > 0; --i)
            messages.answer(forms::Answer::Yes);
        oursSale << timed([&] { click(sale->BtnSave); });
        // If the save asked fewer questions than were answered, answers stay pending and the run
        // stops. It also stops if the header is still in edit.
        if (sale->MastData->isEditing() || messages.pendingAnswers() != 0)
            qFatal("sale not saved: %s", qPrintable(messages.texts().join(QLatin1Char('\n'))));
        // Queued before the delete, so that whatever question the delete asks is answered Yes.
        messages.answer(forms::Answer::Yes);
        click(sale->BtnDelete);

        click(transfer->BtnAppend);
        transfer->MastData->fieldByName(QStringLiteral("ckdh1"))->setAsString(from);
        transfer->MastData->fieldByName(QStringLiteral("ckdh2"))->setAsString(to);
        enterLines(transfer, randomLines(size, random));
        oursTransfer << timed([&] { click(transfer->BtnSave); });
        if (transfer->MastData->isEditing())
            qFatal("transfer not saved: %s", qPrintable(messages.texts().join(QLatin1Char('\n'))));
        messages.answer(forms::Answer::Yes);
        click(transfer->BtnDelete);

        // Bare: the same work on other numbers, taken back again.
        const QString saleNo = QStringLiteral("20300103%1").arg(run + 1, 4, 10, QLatin1Char('0'));
        // The bare side draws fresh lines, so it does not reuse the rows the window has just
        // touched.
        const QList<Line> saleLines = randomLines(size, random);
        bareSale << timed([&] { bare.sale(saleNo, from, saleLines); });
        // The undo runs outside the timed lambda, so only the save is compared.
        bare.remove(QStringLiteral("xsdzb"), QStringLiteral("xsdcb"), QStringLiteral("xsdh"), saleNo, {{from, -1}},
                    saleLines);
        const QString transferNo = QStringLiteral("20300104%1").arg(run + 1, 4, 10, QLatin1Char('0'));
        const QList<Line> transferLines = randomLines(size, random);
        bareTransfer << timed([&] { bare.transfer(transferNo, from, to, transferLines); });
        bare.remove(QStringLiteral("dbdzb"), QStringLiteral("dbdcb"), QStringLiteral("dbdh"), transferNo,
                    {{from, -1}, {to, +1}}, transferLines);
    }
    out << ratioLine(QStringLiteral("new 200-line sale saved"), median(oursSale), median(bareSale), 200)
        << ratioLine(QStringLiteral("new 200-line transfer saved"), median(oursTransfer), median(bareTransfer), 200);
    // Totals StockDiscrepancies over both warehouses once the loop is done; anything other than
    // zero shows the saves and deletes left stock out of step.
    int wrong = 0;
    for (const QString &warehouse : {from, to})
        wrong += int(StockDiscrepancies(c, warehouse).size());
    out << QStringLiteral("  stock rows of the two warehouses that disagree afterwards: %1\n").arg(wrong);
    out.flush();
    // The windows go first, while the lookup and public modules they were created with still
    // exist.
    delete sale;
    delete transfer;
    destroyDMLookup();
    destroyDMPublic();
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the windows be created and clicked with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Options options(app.arguments());
    // One script serves every backend, so answers and collected texts carry over from one backend
    // run to the next.
    forms::MessageScript messages;
    return options.onEachBackend([&](const QString &backend) { run(backend, options.shop(), messages); });
}
