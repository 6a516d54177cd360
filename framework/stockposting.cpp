#include "stockposting.h"
#include "platform/db/connection.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vestra {

using db::Decimal;
using db::QuotedStr;

namespace {

// Keys per upsert statement: a long document is still a handful of
// statements, and each stays far below any statement size limit.
constexpr int KeysPerStatement = 500;

// Table and column names come from the document windows' own definitions;
// anything else is refused rather than written into a statement.
const QString &checkedName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw db::DatabaseError(QStringLiteral("单据表名或列名“%1”无效。").arg(name));
    return name;
}

// A text value in a VALUES list. On PostgreSQL the stock key columns are
// citext: the list's columns must be too, or the comparisons with cpkc would
// be case-sensitive and miss its key index. Typing the first row is enough,
// the literals of the others take the column's type.
QString textValue(db::Backend backend, const QString &text, bool firstRow)
{
    return backend == db::Backend::PostgreSQL && firstRow ? QuotedStr(text) + QStringLiteral("::citext")
                                                          : QuotedStr(text);
}

// A stock key as the database compares it: codes are case-insensitive
// (citext on PostgreSQL, NOCASE on SQLite, which folds ASCII letters only).
StockKey comparedKey(db::Backend backend, const StockKey &key)
{
    auto fold = [backend](const QString &text) {
        if (backend == db::Backend::PostgreSQL)
            return text.toLower();
        QString folded = text;
        for (QChar &c : folded)
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + ('a' - 'A'));
        return folded;
    };
    return {fold(key.ckdh), fold(key.item), fold(key.cmdh), fold(key.ysdh)};
}

} // namespace

StockKey ComparedStockKey(db::Backend backend, const StockKey &key)
{
    return comparedKey(backend, key);
}

QString StockKeyValue(db::Backend backend, const QString &code, bool firstRow)
{
    return textValue(backend, code, firstRow);
}

StockPosting::StockPosting(db::Connection &connection) : m_connection(connection)
{
}

void StockPosting::PostDocumentStock(const DocumentStockContext &context, bool reverseSavedOnly)
{
    const QString form = context.formName.trimmed().toLower();
    const QString mode = context.documentMode.trimmed().toUpper();
    const bool receipt = form == QLatin1String("frmrkd");
    const bool sale = form == QLatin1String("frmxsd");
    const bool transfer = form == QLatin1String("frmdbd");
    if (!receipt && !sale && !transfer)
        return;

    using Post = void (StockPosting::*)(const QString &, const DocumentStockContext &, bool);
    // One side of the document: an edit takes the saved lines back from the
    // warehouse they were saved to and applies the new lines to the current one.
    auto side = [&](Post post, const QString &warehouse, const QString &savedWarehouse) {
        if (reverseSavedOnly) {
            (this->*post)(warehouse, context, true);
        } else if (mode == QLatin1String("ADD")) {
            (this->*post)(warehouse, context, false);
        } else if (mode == QLatin1String("EDT")) {
            // A saved warehouse that was never captured is the current one.
            const QString before = savedWarehouse.trimmed().isEmpty() ? warehouse : savedWarehouse;
            (this->*post)(before, context, true);
            (this->*post)(warehouse, context, false);
        }
    };
    if (receipt) {
        side(&StockPosting::PostStockIn, context.warehouse, context.savedWarehouse);
    } else if (sale) {
        side(&StockPosting::PostStockOut, context.warehouse, context.savedWarehouse);
    } else {
        side(&StockPosting::PostStockOut, context.warehouse, context.savedWarehouse);
        side(&StockPosting::PostStockIn, context.warehouse2, context.savedWarehouse2);
    }
    flush();
}

void StockPosting::postLines(const QString &warehouse, const DocumentStockContext &context, bool reverse, int sign)
{
    if (reverse) {
        // What was posted is what is stored: taken back even when the grid
        // handed over is empty, so a delete never leaves its stock behind.
        const QList<StockLine> stored = StoredLines(context.lineTable, context.numberColumn, context.documentNo);
        for (const StockLine &line : stored)
            ApplyStockDelta(warehouse, line.item, line.cmdh, line.ysdh, sign < 0 ? line.sl : -line.sl);
        return;
    }
    for (const StockLine &line : context.lines)
        ApplyStockDelta(warehouse, line.item, line.cmdh, line.ysdh, sign < 0 ? -line.sl : line.sl);
}

void StockPosting::PostStockIn(const QString &warehouse, const DocumentStockContext &context, bool reverse)
{
    postLines(warehouse, context, reverse, +1);
}

void StockPosting::PostStockOut(const QString &warehouse, const DocumentStockContext &context, bool reverse)
{
    postLines(warehouse, context, reverse, -1);
}

void StockPosting::ApplyStockDelta(const QString &warehouse, const QString &item, const QString &cmdh,
                                   const QString &ysdh, Decimal delta)
{
    const StockKey key{warehouse, item, cmdh, ysdh};
    auto it = m_pending.find(comparedKey(m_connection.backend(), key));
    if (it == m_pending.end())
        m_pending.insert(comparedKey(m_connection.backend(), key), PendingDelta{key, delta});
    else
        it->delta += delta;
}

bool StockPosting::hasPending() const
{
    return !m_pending.isEmpty();
}

void StockPosting::flush()
{
    if (m_pending.isEmpty())
        return;
    // Taken out first: after a failure the caller's unit rolls back, and
    // nothing of this save may be written again by a later flush.
    QMap<StockKey, PendingDelta> pending;
    pending.swap(m_pending);

    const db::Backend backend = m_connection.backend();
    QStringList rows;
    rows.reserve(std::min<qsizetype>(pending.size(), KeysPerStatement));
    auto write = [&] {
        // The rows go in key order (a VALUES list is read in its order), so
        // that workstations posting to the same stock rows lock them in the
        // same order. ("where 1=1" keeps SQLite from reading "on conflict"
        // as a join condition.) A missing row is created
        // with the barcode of the same product, size and colour in any
        // warehouse (even for a change of 0); an existing one gets the change
        // added in the statement, and a change of 0 leaves it untouched.
        try {
            m_connection.exec(
                QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,tm) "
                               "select v.column1,v.column2,v.column3,v.column4,v.column5,"
                               "coalesce((select max(t.tm) from cpkc t where t.item=v.column2 and t.cmdh=v.column3 "
                               "and t.ysdh=v.column4),'') "
                               "from (values ")
                + rows.join(QLatin1Char(','))
                + QStringLiteral(
                    ") v where 1=1 "
                    "on conflict (ckdh,item,cmdh,ysdh) do update set cksl=coalesce(cpkc.cksl,0)+excluded.cksl "
                    "where excluded.cksl<>0"));
        } catch (const db::DatabaseError &e) {
            // Keeps the category (a deadlock is still one the user may
            // retry, with its own sentence); other failures say what failed.
            const bool ours = e.category() == db::ErrorCategory::Other
                              || e.category() == db::ErrorCategory::DuplicateKey
                              || e.category() == db::ErrorCategory::ForeignKey;
            if (!ours)
                throw;
            throw db::databaseError(e.category(), e.serverText(), e.statement(),
                                    QStringLiteral("更新库存数量时发生错误，单据没有保存！"));
        }
        rows.clear();
    };
    for (const PendingDelta &change : std::as_const(pending)) {
        const bool first = rows.isEmpty();
        rows.append(QLatin1Char('(') + textValue(backend, change.key.ckdh, first) + QLatin1Char(',')
                    + textValue(backend, change.key.item, first) + QLatin1Char(',')
                    + textValue(backend, change.key.cmdh, first) + QLatin1Char(',')
                    + textValue(backend, change.key.ysdh, first) + QLatin1Char(',') + change.delta.toString()
                    + QLatin1Char(')'));
        if (rows.size() == KeysPerStatement)
            write();
    }
    if (!rows.isEmpty())
        write();
}

QList<StockLine> StockPosting::StoredLines(const QString &lineTable, const QString &numberColumn,
                                           const QString &documentNo) const
{
    // On PostgreSQL the stored lines stay locked until the save ends: a second
    // workstation saving the same document meanwhile waits, then takes back
    // the lines as this save leaves them instead of the same lines again.
    const QString lock = m_connection.backend() == db::Backend::PostgreSQL && m_connection.inTransaction()
                             ? QStringLiteral(" for update")
                             : QString();
    QSqlQuery query = m_connection.exec(QStringLiteral("select item,cmdh,ysdh,sl from ") + checkedName(lineTable)
                                            + QStringLiteral(" where ") + checkedName(numberColumn)
                                            + QStringLiteral("=:no order by xh") + lock,
                                        {{QStringLiteral("no"), documentNo}});
    QList<StockLine> lines;
    while (query.next())
        lines.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                      Decimal::fromVariant(query.value(3))});
    return lines;
}

QList<NegativeStockLine> NegativeStockLines(db::Connection &connection, const QString &warehouse,
                                            const QList<StockLine> &lines)
{
    if (lines.isEmpty())
        return {};
    const db::Backend backend = connection.backend();
    QStringList rows;
    rows.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const StockLine &line = lines.at(i);
        rows.append(QLatin1Char('(') + QString::number(i) + QLatin1Char(',') + textValue(backend, line.item, i == 0)
                    + QLatin1Char(',') + textValue(backend, line.cmdh, i == 0) + QLatin1Char(',')
                    + textValue(backend, line.ysdh, i == 0) + QLatin1Char(')'));
    }
    // The stock before this save: a line whose key has no stock row, or a
    // row that is not below zero, gives no warning. Each line is one look-up
    // in the stock's key. PostgreSQL does so for the lines joined to the
    // stock table; SQLite would first read the whole stock table into a
    // filter for that join, so there each line looks up its row in
    // sub-selects (the names are those of the line's codes, which equal the
    // stock row's).
    const QString values = QStringLiteral("(values ") + rows.join(QLatin1Char(',')) + QStringLiteral(") v");
    QString statement;
    if (backend == db::Backend::SQLite) {
        const QString stockRow = QStringLiteral("from cpkc C where C.ckdh=:ckdh and C.item=v.column2 "
                                                "and C.cmdh=v.column3 and C.ysdh=v.column4)");
        statement = QStringLiteral("select n,item,(select mc from ys where dh=y) as ysmc,(select mc from cm where dh=c) "
                                   "as cmmc from (select v.column1 as n,v.column3 as c,v.column4 as y,(select C.item ")
                    + stockRow + QStringLiteral(" as item,(select coalesce(C.cksl,0) ") + stockRow
                    + QStringLiteral(" as cksl from ") + values + QStringLiteral(") L where cksl<0 order by n");
    } else {
        statement = QStringLiteral("select v.column1,C.item,(select mc from ys where dh=C.ysdh) as ysmc,"
                                   "(select mc from cm where dh=C.cmdh) as cmmc from ")
                    + values
                    + QStringLiteral(" join cpkc C on C.ckdh=:ckdh and C.item=v.column2 and C.cmdh=v.column3 "
                                     "and C.ysdh=v.column4 where coalesce(C.cksl,0)<0 order by v.column1");
    }
    QSqlQuery query = connection.exec(statement,
        {{QStringLiteral("ckdh"), warehouse}});
    QList<NegativeStockLine> result;
    while (query.next())
        result.append({query.value(1).toString(), query.value(2).toString(), query.value(3).toString()});
    return result;
}

namespace {

// The documents that move stock, as the consistency rule counts them.
enum MovementKind { Opening, Received, TransferredOut, TransferredIn, Sold, Adjusted };
struct MovementSource {
    MovementKind kind;
    const char *header;
    const char *lines;
    const char *number;
    const char *warehouseColumn;
    const char *condition; // on the header M; empty: every document
    int sign;
};
// Receipts, transfers and sales count whatever their flag and audit state;
// adjustments once audited or closed.
const MovementSource MovementSources[] = {
    {Received, "rkdzb", "rkdcb", "rkdh", "ckdh", "", +1},
    {TransferredOut, "dbdzb", "dbdcb", "dbdh", "ckdh1", "", -1},
    {TransferredIn, "dbdzb", "dbdcb", "dbdh", "ckdh2", "", +1},
    {Sold, "xsdzb", "xsdcb", "xsdh", "ckdh", "", -1},
    {Adjusted, "pdtzzb", "pdtzcb", "tzdh", "ckdh", "M.checkflag<>'1'", +1},
};

// Keys per statement of the second pass.
constexpr int CandidateKeysPerStatement = 300;

} // namespace

// The keys whose signed total of opening, documents and -cksl is not 0, and
// the keys of document lines without a stock row: one aggregation over the
// stock and every document line. On PostgreSQL the codes are grouped as
// lower-cased text in byte order (what citext compares, without citext's
// slow comparisons) and the quantities summed as floating point: the exact
// figures of the few keys found come from the second pass.
QString StockDiscrepancyCandidatesSql(db::Backend backend, bool oneWarehouse)
{
    const bool pg = backend == db::Backend::PostgreSQL;
    const auto key = [pg](const QString &column, bool first) -> QString {
        if (!pg)
            return column;
        return QStringLiteral("lower(%1::text)").arg(column) + (first ? QStringLiteral(" collate \"C\"") : QString());
    };
    const auto amount = [pg](const QString &expression) -> QString {
        return pg ? QStringLiteral("(%1)::float8").arg(expression) : expression;
    };
    QStringList parts;
    parts << QStringLiteral("select %1 as k1,%2 as k2,%3 as k3,%4 as k4,%5 as d,1 as r from cpkc")
                 .arg(key(QStringLiteral("ckdh"), true), key(QStringLiteral("item"), true),
                      key(QStringLiteral("cmdh"), true), key(QStringLiteral("ysdh"), true),
                      amount(QStringLiteral("coalesce(qckcsl,0)-coalesce(cksl,0)")))
                 + (oneWarehouse ? QStringLiteral(" where ckdh=:ckdh") : QString());
    for (const MovementSource &source : MovementSources) {
        const QString column = QStringLiteral("M.") + QLatin1String(source.warehouseColumn);
        QString part = QStringLiteral("select %1,%2,%3,%4,%5,0 from %6 M join %7 L on L.%8=M.%8 where 1=1")
                           .arg(key(column, false), key(QStringLiteral("L.item"), false),
                                key(QStringLiteral("L.cmdh"), false), key(QStringLiteral("L.ysdh"), false),
                                amount((source.sign < 0 ? QStringLiteral("-") : QString())
                                       + QStringLiteral("coalesce(L.sl,0)")),
                                QLatin1String(source.header), QLatin1String(source.lines),
                                QLatin1String(source.number));
        if (*source.condition)
            part += QStringLiteral(" and ") + QLatin1String(source.condition);
        if (oneWarehouse)
            part += QStringLiteral(" and ") + column + QStringLiteral("=:ckdh");
        parts << part;
    }
    return QStringLiteral("select k1,k2,k3,k4 from (select k1,k2,k3,k4,sum(d) as d,sum(r) as r from (")
           + parts.join(QStringLiteral(" union all "))
           + QStringLiteral(") A group by k1,k2,k3,k4) S where r=0 or abs(d)>=0.005");
}

namespace {

QList<StockKey> candidateKeys(db::Connection &connection, const QString &warehouse)
{
    QSqlQuery query = connection.exec(
        StockDiscrepancyCandidatesSql(connection.backend(), !warehouse.isEmpty()),
        warehouse.isEmpty() ? QVariantMap{} : QVariantMap{{QStringLiteral("ckdh"), warehouse}});
    QList<StockKey> keys;
    while (query.next())
        keys.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                     query.value(3).toString()});
    return keys;
}

// The exact movements of some keys: the stock row and every document line
// of each key, summed here. Keys as the database compares them.
void addMovements(db::Connection &connection, const QList<StockKey> &keys, QMap<StockKey, StockDiscrepancy> &found)
{
    const db::Backend backend = connection.backend();
    QStringList rows;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const StockKey &k = keys.at(i);
        rows << QLatin1Char('(') + textValue(backend, k.ckdh, i == 0) + QLatin1Char(',')
                    + textValue(backend, k.item, i == 0) + QLatin1Char(',') + textValue(backend, k.cmdh, i == 0)
                    + QLatin1Char(',') + textValue(backend, k.ysdh, i == 0) + QLatin1Char(')');
    }
    const QString values = QStringLiteral("(values ") + rows.join(QLatin1Char(',')) + QStringLiteral(") v");
    QStringList parts;
    parts << QStringLiteral("select %1 as kind,C.ckdh,C.item,C.cmdh,C.ysdh,C.qckcsl as sl,C.cksl,"
                            "case when C.cksl is null then 1 else 0 end as ckslnull from ")
                 .arg(int(Opening))
                 + values
                 + QStringLiteral(" join cpkc C on C.ckdh=v.column1 and C.item=v.column2 and C.cmdh=v.column3 "
                                  "and C.ysdh=v.column4");
    for (const MovementSource &source : MovementSources) {
        QString part = QStringLiteral("select %1,M.%2,L.item,L.cmdh,L.ysdh,L.sl,null,0 from %3 join %4 L on "
                                      "L.item=v.column2 and L.cmdh=v.column3 and L.ysdh=v.column4 join %5 M on "
                                      "M.%6=L.%6 and M.%2=v.column1")
                           .arg(int(source.kind))
                           .arg(QLatin1String(source.warehouseColumn), values, QLatin1String(source.lines),
                                QLatin1String(source.header), QLatin1String(source.number));
        if (*source.condition)
            part += QStringLiteral(" where ") + QLatin1String(source.condition);
        parts << part;
    }
    QSqlQuery query = connection.exec(parts.join(QStringLiteral(" union all ")));
    while (query.next()) {
        const StockKey key{query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                           query.value(4).toString()};
        const StockKey compared = comparedKey(backend, key);
        auto it = found.find(compared);
        if (it == found.end()) {
            StockDiscrepancy row;
            row.key = key;
            row.rowMissing = true;
            it = found.insert(compared, row);
        }
        StockDiscrepancy &row = *it;
        const Decimal sl = Decimal::fromVariant(query.value(5));
        switch (MovementKind(query.value(0).toInt())) {
        case Opening:
            row.key = key; // the stock row's own spelling of the codes
            row.rowMissing = false;
            row.qckcsl = sl;
            row.cksl = Decimal::fromVariant(query.value(6));
            row.ckslNull = query.value(7).toInt() == 1;
            break;
        case Received: row.received += sl; break;
        case TransferredOut: row.out += sl; break;
        case TransferredIn: row.in += sl; break;
        case Sold: row.sold += sl; break;
        case Adjusted: row.adjusted += sl; break;
        }
    }
}

} // namespace

QList<StockDiscrepancy> StockDiscrepancies(db::Connection &connection, const QString &warehouse)
{
    const QString filter = warehouse.trimmed();
    const QList<StockKey> candidates = candidateKeys(connection, filter);
    QMap<StockKey, StockDiscrepancy> found; // by the key as the database compares it
    for (qsizetype from = 0; from < candidates.size(); from += CandidateKeysPerStatement)
        addMovements(connection, candidates.mid(from, CandidateKeysPerStatement), found);
    // Compared to cksl within half a hundredth, as SQLite keeps the
    // quantities as binary fractions.
    const Decimal tolerance = *Decimal::parse(u"0.005");
    QList<StockDiscrepancy> result;
    for (StockDiscrepancy &row : found) {
        row.cksl = row.cksl.roundTo(2);
        row.expected = (row.qckcsl + row.received + row.in - row.out - row.sold + row.adjusted).roundTo(2);
        if (row.rowMissing || (row.cksl - row.expected).abs() >= tolerance)
            result.append(row);
    }
    return result;
}

} // namespace vestra
