#include "warehouseclosing.h"
#include "monthend.h"
#include "openingstock.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTextStream>

namespace vestra {

using db::QuotedStr;

namespace {

QDate dateOfValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    return db::Field::convert(value, db::FieldType::DateTime).toDateTime().date();
}

QString dayText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

QString ClosingSqlDate(const QDate &date)
{
    return QuotedStr(date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
}

QString WarehouseClosing::nextNumber(const QDate &date)
{
    QSqlQuery q = m_connection.exec(QStringLiteral("select Max(jzdh) as jzdh from jzzqbzb where djrq = ") + ClosingSqlDate(date));
    const QString largest = q.next() ? q.value(0).toString().trimmed() : QString();
    if (largest.isEmpty())
        return date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0001");
    bool ok = false;
    const qlonglong number = largest.toLongLong(&ok);
    if (!ok)
        throw db::DatabaseError(QStringLiteral("结帐单号%1不是数字，无法编号！").arg(largest));
    return QString::number(number + 1);
}

QDate WarehouseClosing::lastClosing(const QString &ckdh)
{
    QSqlQuery q = m_connection.exec(QStringLiteral("select max(djrq) as djrq from jzzqbzb where ckdh=") + QuotedStr(ckdh));
    return q.next() ? dateOfValue(q.value(0)) : QDate();
}

QString WarehouseClosing::auditCheck(const QDate &start, const QDate &end)
{
    static const struct {
        const char *table;
        const char *word;
    } kinds[] = {{"rkdzb", "入库"}, {"xsdzb", "销售"}, {"dbdzb", "调拨"}, {"pdtzzb", "调整"}};
    const QString secondLine = QStringLiteral("\n请将结帐日期前的数据审核后再做结帐!");
    for (const auto &kind : kinds) {
        QString sql = QStringLiteral("select Top 1 * from %1 where checkflag = '1'").arg(QLatin1String(kind.table));
        if (start.isValid())
            sql += QStringLiteral(" and djrq>=") + ClosingSqlDate(start);
        sql += QStringLiteral(" and djrq < ") + ClosingSqlDate(end);
        if (!m_connection.exec(sql).next())
            continue;
        const QString word = QString::fromUtf8(kind.word);
        if (start.isValid())
            return QStringLiteral("上次结帐日期%1到结帐日期%2间的%3数据还有未审核，").arg(dayText(start), dayText(end), word)
                   + secondLine;
        return QStringLiteral("结帐日期%1前的%2数据还有未审核，").arg(dayText(end), word) + secondLine;
    }
    return {};
}

namespace {

// The generation's scratch table: per warehouse and stock key, the period's
// movements. The warehouse's run reads its rows from it.
const QString MovesTable = QStringLiteral("vestra_closing_moves");

// The movement columns, in the order the scratch table keeps them: each
// the sum of one kind of movement's quantity, amount or cost.
struct MovementColumn {
    const char *name;
    int kind; // 1 receipts, 2 sales, 3/4 stock adjustments up/down, 5/6 transfers out/in
    const char *sum;
};
constexpr MovementColumn MovementColumns[] = {
    {"rksl", 1, "sl"}, {"rkje", 1, "je"}, {"xssl", 2, "sl"}, {"xsje", 2, "je"}, {"xscb", 2, "cb"},
    {"tzsl", 3, "sl"}, {"tzje", 3, "je"}, {"tjsl", 4, "sl"}, {"tjje", 4, "je"}, {"dcsl", 5, "sl"},
    {"dcje", 5, "je"}, {"dccb", 5, "cb"}, {"drsl", 6, "sl"}, {"drje", 6, "je"}, {"drcb", 6, "cb"}};

const QStringList &movementColumns()
{
    static const QStringList columns = [] {
        QStringList names;
        for (const MovementColumn &column : MovementColumns)
            names.append(QLatin1String(column.name));
        return names;
    }();
    return columns;
}

// SQLite sums floating values: they are taken as the four-place decimals
// they stand for. PostgreSQL sums numeric values exactly.
QString fixed(db::Backend backend, const QString &expression)
{
    return backend == db::Backend::SQLite ? QStringLiteral("round(") + expression + QStringLiteral(",4)") : expression;
}

// A code as the scratch table keeps it. On PostgreSQL the codes are grouped
// and joined as lower-cased text in byte order: what citext compares,
// without citext's slow comparisons.
QString codeKey(db::Backend backend, const QString &code)
{
    return backend == db::Backend::PostgreSQL ? QStringLiteral("lower(%1::text) collate \"C\"").arg(code) : code;
}

} // namespace

QString WarehouseClosing::movementsStatement(const QList<Period> &periods, const QDate &date) const
{
    // The documents of each warehouse's period: the warehouses grouped by
    // the start of their period (none: everything before the date).
    QMap<QDate, QStringList> byStart;
    for (const Period &period : periods)
        byStart[period.start].append(QuotedStr(period.ckdh));
    const auto inPeriods = [&](const QString &warehouse) -> QString {
        QStringList alternatives;
        for (auto it = byStart.cbegin(); it != byStart.cend(); ++it) {
            QString alternative = QStringLiteral("M.") + warehouse + QStringLiteral(" in (")
                                  + it.value().join(QLatin1Char(',')) + QLatin1Char(')');
            if (it.key().isValid())
                alternative += QStringLiteral(" and M.djrq>=") + ClosingSqlDate(it.key());
            alternatives.append(alternative);
        }
        if (alternatives.isEmpty())
            alternatives.append(QStringLiteral("1=0"));
        return QStringLiteral(" and (") + alternatives.join(QStringLiteral(" or ")) + QStringLiteral(") and M.djrq<")
               + ClosingSqlDate(date);
    };

    // Each kind of movement is grouped by itself into its key, kind and
    // three sums (quantity, amount, cost), narrow rows rather than fifteen
    // mostly-zero columns; the kinds are then set side by side per key, each
    // key having one row of each kind it has.
    const db::Backend backend = m_connection.backend();
    const auto branch = [&](const QString &lines, const QString &head, const QString &key, const QString &warehouse,
                            const QString &kind, const QString &quantity, const QString &cost,
                            const QString &condition) -> QString {
        return QStringLiteral("select %1 as ckdh,%2 as item,%3 as ysdh,%4 as cmdh,%5 as kind,%6 as sl,%7 as je,%8 as cb")
                   .arg(codeKey(backend, QStringLiteral("M.") + warehouse), codeKey(backend, QStringLiteral("D.item")),
                        codeKey(backend, QStringLiteral("D.ysdh")), codeKey(backend, QStringLiteral("D.cmdh")), kind,
                        fixed(backend, QStringLiteral("sum(") + quantity + QLatin1Char(')')),
                        fixed(backend, QStringLiteral("sum(coalesce(D.je,0))")), cost)
               + QStringLiteral(" from %1 D join %2 M on D.%3=M.%3 where 1=1").arg(lines, head, key)
               + inPeriods(warehouse) + condition + QStringLiteral(" group by 1,2,3,4,5");
    };
    const QString sl = QStringLiteral("coalesce(D.sl,0)");
    const QString cost = QStringLiteral("sum(coalesce(D.sl,0)*coalesce(D.cbj,0))");
    const QString movements =
        branch(QStringLiteral("rkdcb"), QStringLiteral("rkdzb"), QStringLiteral("rkdh"), QStringLiteral("ckdh"),
               QStringLiteral("1"), sl, QStringLiteral("0"), {})
        + QStringLiteral(" union all ")
        // The cost of sales is kept in cents.
        + branch(QStringLiteral("xsdcb"), QStringLiteral("xsdzb"), QStringLiteral("xsdh"), QStringLiteral("ckdh"),
                 QStringLiteral("2"), sl, QStringLiteral("round(") + cost + QStringLiteral(",2)"), {})
        + QStringLiteral(" union all ")
        // Stock adjustments: increases (3) and decreases (4).
        + branch(QStringLiteral("pdtzcb"), QStringLiteral("pdtzzb"), QStringLiteral("tzdh"), QStringLiteral("ckdh"),
                 QStringLiteral("case when D.sl>0 then 3 else 4 end"), QStringLiteral("D.sl"), QStringLiteral("0"),
                 QStringLiteral(" and D.sl<>0"))
        + QStringLiteral(" union all ")
        + branch(QStringLiteral("dbdcb"), QStringLiteral("dbdzb"), QStringLiteral("dbdh"), QStringLiteral("ckdh1"),
                 QStringLiteral("5"), sl, fixed(backend, cost), {})
        + QStringLiteral(" union all ")
        + branch(QStringLiteral("dbdcb"), QStringLiteral("dbdzb"), QStringLiteral("dbdh"), QStringLiteral("ckdh2"),
                 QStringLiteral("6"), sl, fixed(backend, cost), {});
    QStringList sums;
    for (const MovementColumn &source : MovementColumns)
        sums.append(QStringLiteral("sum(case when kind=%1 then %2 else 0 end) as %3")
                        .arg(source.kind)
                        .arg(QLatin1String(source.sum), QLatin1String(source.name)));
    return QStringLiteral("select ckdh,item,ysdh,cmdh,") + sums.join(QLatin1Char(',')) + QStringLiteral(" from (")
           + movements + QStringLiteral(") U group by ckdh,item,ysdh,cmdh");
}

void WarehouseClosing::fillMovements(const QList<Period> &periods, const QDate &date, Generation &generation)
{
    generation.filled = true;
    const bool sqlite = m_connection.backend() == db::Backend::SQLite;
    // The keys compare as the document tables' do: without regard to case.
    // SQLite keeps the table for the connection's life (a table cannot be
    // dropped while the connection has a statement pending), emptied at the
    // end of each generation.
    if (sqlite) {
        m_connection.execNative(QStringLiteral("create temporary table if not exists %1 (ckdh text collate nocase,"
                                               "item text collate nocase,ysdh text collate nocase,"
                                               "cmdh text collate nocase,%2)")
                                    .arg(MovesTable, movementColumns().join(QLatin1Char(','))));
        m_connection.execNative(QStringLiteral("create index if not exists temp.ix_%1 on %1 (ckdh,item,ysdh,cmdh)")
                                    .arg(MovesTable));
    } else {
        m_connection.execNative(QStringLiteral("create temporary table if not exists %1 as ").arg(MovesTable)
                                + movementsStatement({}, date) + QStringLiteral(" with no data"));
    }
    QStringList codes;
    for (const Period &period : periods)
        codes.append(codeKey(m_connection.backend(), QuotedStr(period.ckdh)));
    m_connection.execNative(QStringLiteral("delete from %1 where ckdh in (%2)").arg(MovesTable, codes.join(QLatin1Char(','))));
    m_connection.execNative(QStringLiteral("insert into %1 ").arg(MovesTable) + movementsStatement(periods, date));
    // A temporary table has no statistics until it is analysed.
    if (!sqlite)
        m_connection.execNative(QStringLiteral("analyze ") + MovesTable);
}

void WarehouseClosing::clearMovements(const Generation &generation)
{
    if (!generation.filled)
        return;
    const QString sql = m_connection.backend() == db::Backend::SQLite
                            ? QStringLiteral("delete from temp.%1").arg(MovesTable)
                            : QStringLiteral("drop table if exists pg_temp.%1").arg(MovesTable);
    try {
        m_connection.execNative(sql);
    } catch (const db::DatabaseError &) {
        // Rolled back with the unit that made it, or gone with the session.
    }
}

QString WarehouseClosing::linesStatement(const QString &number, const QString &ckdh, const QDate &previous) const
{
    const db::Backend backend = m_connection.backend();
    const auto fix = [backend](const QString &expression) { return fixed(backend, expression); };
    // Prices are rounded halves to the even neighbour, 0 for a quantity of 0.
    const auto price = [backend](const QString &amount, const QString &quantity, int places) -> QString {
        return DivideEvenSql(backend, amount, quantity, places);
    };
    const QString w = QuotedStr(ckdh);
    const QStringList &columns = movementColumns();
    const QString grouped = QStringLiteral("(select item,ysdh,cmdh,") + columns.join(QLatin1Char(','))
                            + QStringLiteral(" from ") + MovesTable + QStringLiteral(" where ckdh=")
                            + codeKey(backend, w) + QStringLiteral(") V");
    const auto key = [](const QString &alias) {
        return QStringLiteral(" on %1.item=K.item and %1.ysdh=K.ysdh and %1.cmdh=K.cmdh").arg(alias);
    };
    // On PostgreSQL each stock key is lower-cased once, for the join with
    // the scratch table and for the lines' order.
    const bool pg = backend == db::Backend::PostgreSQL;
    QString stock = OpeningStockSql(backend, QStringLiteral("ckdh=") + w, 3);
    QString codes;
    if (pg) {
        stock = QStringLiteral("(select S.*,%1 as li,%2 as ly,%3 as lc from %4 S offset 0)")
                    .arg(codeKey(backend, QStringLiteral("S.item")), codeKey(backend, QStringLiteral("S.ysdh")),
                         codeKey(backend, QStringLiteral("S.cmdh")), stock);
        codes = QStringLiteral("K.li,K.ly,K.lc,");
    }
    const QString movedKey = pg ? QStringLiteral(" on V.item=K.li and V.ysdh=K.ly and V.cmdh=K.lc")
                                : QStringLiteral(" on V.item=K.item and V.ysdh=K.ysdh and V.cmdh=K.cmdh");
    QStringList moved;
    for (const QString &column : columns)
        moved.append(QStringLiteral("coalesce(V.%1,0) as %1").arg(column));
    // A key without a previous line opens from its opening stock; a first
    // run opens every key from it.
    QString opening = QStringLiteral("K.qcsl as qc,K.qcj as qcj,K.qcje as qcje,");
    QString previousLines;
    if (previous.isValid()) {
        opening = QStringLiteral("case when P.item is null then K.qcsl else P.qmsl end as qc,"
                                 "case when P.item is null then K.qcj else P.qmj end as qcj,"
                                 "case when P.item is null then K.qcje else P.qmje end as qcje,");
        previousLines = QStringLiteral(" left join (select D.item,D.ysdh,D.cmdh,coalesce(D.qmkcsl,0) as qmsl,"
                                       "coalesce(D.qmkcpjj,0) as qmj,coalesce(D.qmkcje,0) as qmje from jzzqbcb D "
                                       "join jzzqbzb M on D.jzdh=M.jzdh where M.ckdh=")
                        + w + QStringLiteral(" and M.djrq=") + ClosingSqlDate(previous) + QStringLiteral(") P")
                        + key(QStringLiteral("P"));
    }
    const QString joined =
        QStringLiteral("select K.item,K.ysdh,K.cmdh,") + codes + opening + moved.join(QLatin1Char(','))
        + QStringLiteral(" from ") + stock + QStringLiteral(" K") + previousLines
        + QStringLiteral(" left join ") + grouped + movedKey;
    // PostgreSQL computes each row's values once (not once per use in the
    // prices), and numbers the lines in citext's order without citext's
    // comparisons: its codes lower-cased, in the database's collation.
    const QString closing = QStringLiteral("select B.*,") + fix(QStringLiteral("qc+rksl-xssl+tzsl+tjsl+drsl-dcsl"))
                            + QStringLiteral(" as qm,") + fix(QStringLiteral("qcje+rkje-xscb+tzje+tjje+drcb-dccb"))
                            + QStringLiteral(" as qmje from (") + joined + QStringLiteral(") B")
                            + (pg ? QStringLiteral(" offset 0") : QString());
    const QString order = pg ? QStringLiteral("li collate \"default\",ly collate \"default\",lc collate \"default\"")
                             : QStringLiteral("item,ysdh,cmdh");
    const QString rkpjj = price(QStringLiteral("rkje"), QStringLiteral("rksl"), 2);
    // The closing price is worked out to three places and kept in a column
    // of two. SQLite's table would bring it to two places by rewriting the
    // row after the insert (four rows in ten): the statement writes it as
    // the table keeps it instead.
    QString closingPrice = QStringLiteral("case when qm=0 then ") + rkpjj + QStringLiteral(" else ")
                           + price(QStringLiteral("qmje"), QStringLiteral("qm"), 3) + QStringLiteral(" end");
    if (!pg)
        closingPrice = QStringLiteral("vestra_scale(") + closingPrice + QStringLiteral(",2)");
    return QStringLiteral("insert into jzzqbcb(jzdh,xh,item,ysdh,cmdh,qckcsl,qckccbj,qckcje,bqrksl,bqrkje,bqrkpjj,"
                          "bqxssl,bqxsje,bqxspjj,bqxscbje,bqtzzjsl,bqtzzjje,bqtzzjcbj,bqtzjssl,bqtzjsje,bqtzjscbj,"
                          "bqdbcksl,bqdbckje,bqdbckpjj,bqdbckcbje,bqdbrksl,bqdbrkje,bqdbrkpjj,bqdbrkcbje,qmkcsl,qmkcpjj,"
                          "qmkcje) select ")
           + QuotedStr(number)
           + QStringLiteral(",row_number() over (order by ") + order
           + QStringLiteral("),item,ysdh,cmdh,qc,qcj,qcje,rksl,rkje,") + rkpjj
           + QLatin1Char(',') + QStringLiteral("xssl,xsje,") + price(QStringLiteral("xsje"), QStringLiteral("xssl"), 2)
           + QStringLiteral(",xscb,tzsl,tzje,") + price(QStringLiteral("tzje"), QStringLiteral("tzsl"), 2)
           + QStringLiteral(",tjsl,tjje,") + price(QStringLiteral("tjje"), QStringLiteral("tjsl"), 2)
           + QStringLiteral(",dcsl,dcje,") + price(QStringLiteral("dcje"), QStringLiteral("dcsl"), 2)
           + QStringLiteral(",dccb,drsl,drje,") + price(QStringLiteral("drje"), QStringLiteral("drsl"), 2)
           + QStringLiteral(",drcb,qm,") + closingPrice + QStringLiteral(",qmje from (")
           + closing + QStringLiteral(") C");
}

WarehouseClosing::RunStart WarehouseClosing::runStart(const QString &ckdh, const QString &name, const QDate &date,
                                                     Generation &generation)
{
    const QString w = QuotedStr(ckdh);
    const QDate last = lastClosing(ckdh);
    if (last.isValid() && last >= date)
        throw ClosingRefused(QStringLiteral("仓库:%1的结帐日期不能小于上次结帐日期！").arg(name));
    RunStart start;
    start.hasKeys = m_connection.exec(QStringLiteral("select Top 1 item from cpkc where ckdh=") + w).next();
    // A previous run without lines closes like a first one.
    if (last.isValid()
        && m_connection
               .exec(QStringLiteral("select Top 1 D.item from jzzqbcb D join jzzqbzb M on D.jzdh=M.jzdh where M.ckdh=") + w
                     + QStringLiteral(" and M.djrq=") + ClosingSqlDate(last))
               .next())
        start.previous = last;
    if (start.hasKeys) {
        // The check looks at every warehouse's documents: once per period
        // start in a generation.
        auto refusal = generation.audits.constFind(start.previous);
        if (refusal == generation.audits.cend())
            refusal = generation.audits.insert(start.previous, auditCheck(start.previous, date));
        if (!refusal->isEmpty())
            throw ClosingRefused(*refusal);
    }
    return start;
}

QString WarehouseClosing::closeWarehouse(const QString &ckdh, const QString &name, const QDate &date)
{
    Generation generation;
    const auto clear = qScopeGuard([&] { clearMovements(generation); });
    return closeWarehouse(ckdh, name, date, generation, nullptr);
}

QString WarehouseClosing::closeWarehouse(const QString &ckdh, const QString &name, const QDate &date,
                                         Generation &generation, int *lines)
{
    db::Transaction unit(m_connection);
    const QString w = QuotedStr(ckdh);
    const RunStart start = runStart(ckdh, name, date, generation);
    // The unique keys decide between workstations: the same warehouse and
    // date is refused, a number taken meanwhile gives way to the next.
    QString number;
    for (int attempt = 0;; ++attempt) {
        number = nextNumber(date);
        try {
            m_connection.exec(QStringLiteral("insert into jzzqbzb(jzdh,ckdh,djrq,checkflag,bz) values(") + QuotedStr(number)
                              + QLatin1Char(',') + w + QLatin1Char(',') + ClosingSqlDate(date)
                              + QStringLiteral(",'2','')"));
            break;
        } catch (const db::DatabaseError &error) {
            if (error.category() != db::ErrorCategory::DuplicateKey)
                throw;
            if (m_connection
                    .exec(QStringLiteral("select Top 1 jzdh from jzzqbzb where ckdh=") + w + QStringLiteral(" and djrq=")
                          + ClosingSqlDate(date))
                    .next()
                || lastClosing(ckdh) >= date)
                throw ClosingRefused(QStringLiteral("仓库:%1的结帐日期不能小于上次结帐日期！").arg(name));
            if (attempt >= 20)
                throw;
        }
    }
    int written = 0;
    if (start.hasKeys) {
        if (m_connection.backend() == db::Backend::PostgreSQL)
            m_connection.execNative(QStringLiteral("set local work_mem = '%1MB'").arg(MonthEndWorkMemMB));
        // The generation's pass read this warehouse's period, unless its last
        // run changed since (another workstation) or the server's session
        // was renewed, without the scratch table.
        const auto read = generation.periods.constFind(ckdh);
        const auto tableKept = [this] {
            if (m_connection.backend() == db::Backend::SQLite)
                return true;
            QSqlQuery q = m_connection.execNative(QStringLiteral("select to_regclass('pg_temp.%1') is not null").arg(MovesTable));
            return q.next() && q.value(0).toBool();
        };
        if (read == generation.periods.cend() || *read != start.previous || !tableKept())
            fillMovements({{ckdh, start.previous}}, date, generation);
        written = m_connection.execAffected(linesStatement(number, ckdh, start.previous));
    }
    unit.commit();
    if (lines)
        *lines = written;
    return number;
}

QList<ClosingOutcome> WarehouseClosing::generate(const QList<Warehouse> &warehouses, const QDate &date,
                                                 const Progress &progress, const Finished &finished)
{
    Generation generation;
    const auto clear = qScopeGuard([&] { clearMovements(generation); });
    // One pass over the documents for every warehouse that will close: each
    // with the period its run will have. A warehouse refused here is refused
    // again, with its message, in its own turn below.
    QList<Period> periods;
    for (const Warehouse &warehouse : warehouses) {
        try {
            const RunStart start = runStart(warehouse.ckdh, warehouse.name, date, generation);
            if (start.hasKeys && !generation.periods.contains(warehouse.ckdh))
                periods.append({warehouse.ckdh, start.previous});
        } catch (const ClosingRefused &) {
        } catch (const db::DatabaseError &) {
            break; // each warehouse meets it in its own unit
        }
    }
    if (!periods.isEmpty()) {
        if (progress)
            progress(warehouses.first().name, 0, static_cast<int>(warehouses.size()));
        try {
            db::Transaction unit(m_connection);
            if (m_connection.backend() == db::Backend::PostgreSQL)
                m_connection.execNative(QStringLiteral("set local work_mem = '%1MB'").arg(MonthEndWorkMemMB));
            fillMovements(periods, date, generation);
            unit.commit();
            for (const Period &period : std::as_const(periods))
                generation.periods.insert(period.ckdh, period.start);
        } catch (const db::DatabaseError &) {
            // Each warehouse reads its own period in its unit, and meets
            // the error there.
        }
    }

    QList<ClosingOutcome> outcomes;
    int index = 0;
    for (const Warehouse &warehouse : warehouses) {
        if (progress)
            progress(warehouse.name, index, static_cast<int>(warehouses.size()));
        ++index;
        ClosingOutcome outcome;
        outcome.ckdh = warehouse.ckdh;
        outcome.name = warehouse.name;
        try {
            outcome.number = closeWarehouse(warehouse.ckdh, warehouse.name, date, generation, &outcome.lines);
            outcome.result = ClosingOutcome::Result::Closed;
        } catch (const ClosingRefused &refused) {
            outcome.result = ClosingOutcome::Result::Refused;
            outcome.message = refused.message();
        } catch (const db::DatabaseError &error) {
            outcome.result = ClosingOutcome::Result::Failed;
            outcome.message = error.serverText().isEmpty() ? error.message() : error.serverText();
            outcome.connectionLost = error.category() == db::ErrorCategory::ConnectionLost;
            appendFailureLog(date, warehouse.name, outcome.message);
        }
        outcomes.append(outcome);
        if (finished)
            finished(outcome);
        // Without the server the other warehouses wait for the next run.
        if (outcome.connectionLost)
            break;
    }
    return outcomes;
}

bool WarehouseClosing::deletableDate(const QDate &date)
{
    return date.isValid() && date > QDate(2004, 1, 2);
}

bool WarehouseClosing::hasLaterRun(const QDate &date)
{
    return m_connection.exec(QStringLiteral("select Top 1 jzdh from jzzqbzb where djrq>") + ClosingSqlDate(date)).next();
}

int WarehouseClosing::deleteRuns(const QDate &date, const QString &ckdh)
{
    db::Transaction unit(m_connection);
    if (hasLaterRun(date))
        throw ClosingRefused(QStringLiteral("请从最近一个结帐月开始删除数据！"));
    QString runs = QStringLiteral("djrq=") + ClosingSqlDate(date);
    if (!ckdh.isEmpty())
        runs += QStringLiteral(" and ckdh=") + QuotedStr(ckdh);
    m_connection.exec(QStringLiteral("delete from jzzqbcb where jzdh in (select jzdh from jzzqbzb where ") + runs
                      + QLatin1Char(')'));
    const int deleted = m_connection.execAffected(QStringLiteral("delete from jzzqbzb where ") + runs);
    unit.commit();
    return deleted;
}

void WarehouseClosing::setDocumentStates(db::Connection &connection, const QString &ckdh, const QDate &date, bool closed)
{
    const QString w = QuotedStr(ckdh);
    const QString before = QStringLiteral(" and djrq<") + ClosingSqlDate(date);
    const QString state = closed ? QStringLiteral("'3'") : QStringLiteral("'2'");
    const QString from = closed ? QString() : QStringLiteral(" and checkflag='3'");
    db::Transaction unit(connection);
    for (const char *table : {"rkdzb", "xsdzb", "pdzbzb"})
        connection.exec(QStringLiteral("update %1 set checkflag=").arg(QLatin1String(table)) + state
                        + QStringLiteral(" where ckdh=") + w + before + from);
    connection.exec(QStringLiteral("update pdtzzb set checkflag=") + state + QStringLiteral(" where ckdh=") + w + before
                    + (closed ? QStringLiteral(" and checkflag='2'") : from));
    connection.exec(QStringLiteral("update dbdzb set checkflag=") + state + QStringLiteral(" where (ckdh1=") + w
                    + QStringLiteral(" or ckdh2=") + w + QStringLiteral(")") + before + from);
    unit.commit();
}

QString WarehouseClosing::failureLogPath(const QDate &date)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QStringLiteral("结帐日期") + date.toString(QStringLiteral("yyyy-MM-dd"))
                                 + QStringLiteral("结帐失败的数据.txt"));
}

void WarehouseClosing::appendFailureLog(const QDate &date, const QString &name, const QString &reason)
{
    const QString path = failureLogPath(date);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return; // the window reports the failure all the same
    QTextStream out(&file);
    out << QStringLiteral("仓库:") << name << QStringLiteral("　结帐日期：") << date.toString(QStringLiteral("yyyy-MM-dd"))
        << QStringLiteral("　结帐作业失败！") << QStringLiteral("　") << QString(reason).replace(QLatin1Char('\n'), QLatin1Char(' '))
        << '\n';
}

} // namespace vestra
