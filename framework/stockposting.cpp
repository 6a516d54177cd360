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
            throw db::databaseError(e.category(), e.serverText(), e.statement(),
                                    ours ? QStringLiteral("更新库存数量时发生错误，单据没有保存！") : QString());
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
    // row that is not below zero, gives no warning.
    QSqlQuery query = connection.exec(
        QStringLiteral("select v.column1,C.item,(select mc from ys where dh=C.ysdh) as ysmc,"
                       "(select mc from cm where dh=C.cmdh) as cmmc "
                       "from (values ")
            + rows.join(QLatin1Char(','))
            + QStringLiteral(") v join cpkc C on C.ckdh=:ckdh and C.item=v.column2 and C.cmdh=v.column3 "
                             "and C.ysdh=v.column4 "
                             "where coalesce(C.cksl,0)<0 order by v.column1"),
        {{QStringLiteral("ckdh"), warehouse}});
    QList<NegativeStockLine> result;
    while (query.next())
        result.append({query.value(1).toString(), query.value(2).toString(), query.value(3).toString()});
    return result;
}

namespace {

// One kind of movement per stock key, signed as it acts on the stock.
QString movements(const QString &header, const QString &lines, const QString &number, const QString &warehouseColumn,
                  const QString &sign, const QString &condition, const QString &warehouseFilter)
{
    QString text = QStringLiteral("select M.%1 as ckdh,L.item,L.cmdh,L.ysdh,%2coalesce(L.sl,0) as sl from %3 M "
                                  "join %4 L on L.%5=M.%5 where 1=1")
                       .arg(warehouseColumn, sign, header, lines, number);
    if (!condition.isEmpty())
        text += QStringLiteral(" and ") + condition;
    if (!warehouseFilter.isEmpty())
        text += QStringLiteral(" and M.") + warehouseColumn + QStringLiteral("=:ckdh");
    return text;
}

} // namespace

QList<StockDiscrepancy> StockDiscrepancies(db::Connection &connection, const QString &warehouse)
{
    const QString filter = warehouse.trimmed();
    // Every movement per stock key: the opening quantity, receipts, transfers
    // in and out, sales, and adjustments once audited (checkflag not 1); a
    // NULL quantity counts as 0. Receipts, transfers and sales count whatever
    // their flag and audit state. Compared to cksl within half a hundredth,
    // as SQLite keeps the quantities as binary fractions.
    const QStringList parts = {
        QStringLiteral("select ckdh,item,cmdh,ysdh,coalesce(qckcsl,0) as sl from cpkc")
            + (filter.isEmpty() ? QString() : QStringLiteral(" where ckdh=:ckdh")),
        movements(QStringLiteral("rkdzb"), QStringLiteral("rkdcb"), QStringLiteral("rkdh"), QStringLiteral("ckdh"), {},
                  {}, filter),
        movements(QStringLiteral("dbdzb"), QStringLiteral("dbdcb"), QStringLiteral("dbdh"), QStringLiteral("ckdh2"), {},
                  {}, filter),
        movements(QStringLiteral("dbdzb"), QStringLiteral("dbdcb"), QStringLiteral("dbdh"), QStringLiteral("ckdh1"),
                  QStringLiteral("-"), {}, filter),
        movements(QStringLiteral("xsdzb"), QStringLiteral("xsdcb"), QStringLiteral("xsdh"), QStringLiteral("ckdh"),
                  QStringLiteral("-"), {}, filter),
        movements(QStringLiteral("pdtzzb"), QStringLiteral("pdtzcb"), QStringLiteral("tzdh"), QStringLiteral("ckdh"),
                  {}, QStringLiteral("M.checkflag<>'1'"), filter),
    };
    QSqlQuery query = connection.exec(
        QStringLiteral("select S.ckdh,S.item,S.cmdh,S.ysdh,C.cksl,S.sl,"
                       "case when C.ckdh is null then 1 else 0 end as missing "
                       "from (select ckdh,item,cmdh,ysdh,sum(sl) as sl from (")
            + parts.join(QStringLiteral(" union all "))
            + QStringLiteral(") A group by ckdh,item,cmdh,ysdh) S "
                             "left join cpkc C on C.ckdh=S.ckdh and C.item=S.item and C.cmdh=S.cmdh and C.ysdh=S.ysdh "
                             "where C.ckdh is null or abs(coalesce(C.cksl,0)-S.sl)>=0.005 "
                             "order by S.ckdh,S.item,S.cmdh,S.ysdh"),
        filter.isEmpty() ? QVariantMap{} : QVariantMap{{QStringLiteral("ckdh"), filter}});
    QList<StockDiscrepancy> result;
    while (query.next()) {
        StockDiscrepancy row;
        row.key = {query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                   query.value(3).toString()};
        row.cksl = Decimal::fromVariant(query.value(4)).roundTo(2);
        row.expected = Decimal::fromVariant(query.value(5)).roundTo(2);
        row.rowMissing = query.value(6).toInt() == 1;
        result.append(row);
    }
    return result;
}

} // namespace vestra
