/*
 * Handles three stocktaking tasks: reading counted quantities from a counting-machine file or a
 * spreadsheet, generating an adjustment from a saved stocktaking, and auditing or unauditing that
 * adjustment. The machine import resolves barcodes to stock keys through cpkc in batches, merges
 * repeated keys and writes unknown barcodes to a temporary file. GenerateAdjustment and
 * AuditAdjustment each run inside one db::Transaction. Generation writes pdtzcb lines and a pdtzzb
 * header in state '1'. Auditing moves that state between '1' and '2' and posts stock deltas
 * through StockPosting only when its own update made the change.
 */
#include "stocktaking.h"
#include "framework/closedmonths.h"
#include "framework/stockposting.h"
#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/forms/messages.h"
#include "platform/sheet/sheetfiles.h"
#include <QDateTime>
#include <QSet>
#include <QStringEncoder>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>

namespace vestra {

using db::Decimal;

// --- Counting-machine imports ----------------------------------------------

QString CodeOrPlaceholder(const QString &code)
{
    // Blank codes become "999", so a stock row with an empty cmdh or ysdh is keyed with that
    // placeholder.
    const QString trimmed = code.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("999") : trimmed;
}

QString CountedKey::of(const QString &item, const QString &cmdh, const QString &ysdh)
{
    // Trimmed, upper-cased parts joined by QChar(1): keys compare without case, and the separator
    // keeps item AB with cmdh C apart from item A with cmdh BC.
    return item.trimmed().toUpper() + QChar(1) + cmdh.trimmed().toUpper() + QChar(1) + ysdh.trimmed().toUpper();
}

CountMachineImport ReadCountMachineImport(db::Connection &connection, const QString &warehouse, CountMachineReader &reader,
                                          int listed, const std::function<bool(int)> &progress)
{
    CountMachineImport result;
    result.failedLines = std::make_unique<QTemporaryFile>();
    // Refuses before reading anything when the file for unresolved lines cannot be opened.
    if (!result.failedLines->open())
        throw forms::Refusal(QStringLiteral("无法建立临时文件，没有导入。"));

    // The barcodes of the stock rows: those of the counted warehouse in one
    // read, then the ones the file still needs from the others as it is
    // read (the first row of a barcode wins).
    QHash<QString, CountedKey> barcodes;
    QSet<QString> missing; // barcodes no stock row carries
    // Adds a barcode's key only the first time the barcode appears, so the order of the rows
    // decides which key it gets.
    const auto take = [&barcodes](QSqlQuery &rows) {
        while (rows.next()) {
            const QString tm = rows.value(0).toString().trimmed();
            if (barcodes.contains(tm))
                continue;
            CountedKey key{rows.value(1).toString().trimmed(), CodeOrPlaceholder(rows.value(2).toString()),
                           CodeOrPlaceholder(rows.value(3).toString()), {}, {}};
            key.key = CountedKey::of(key.item, key.cmdh, key.ysdh);
            barcodes.insert(tm, key);
        }
    };
    {
        // The counted warehouse is read first, so its rows win over any other warehouse's row for
        // the same barcode.
        QSqlQuery rows = connection.execForwardOnly(
            QStringLiteral("select tm,item,cmdh,ysdh from cpkc where ckdh=:ckdh and tm is not null and tm<>''"),
            {{QStringLiteral("ckdh"), warehouse}});
        take(rows);
    }

    QHash<QString, int> countOf; // stock key -> index in counts
    QStringEncoder gbk("GBK");
    const auto resolve = [&](QList<CountMachineLine> &chunk) {
        QStringList asked;
        QSet<QString> seen;
        for (const CountMachineLine &line : std::as_const(chunk)) {
            // Asks only for barcodes not yet known, not already found missing and not yet asked in
            // this chunk.
            if (!barcodes.contains(line.barcode) && !missing.contains(line.barcode) && !seen.contains(line.barcode)) {
                seen.insert(line.barcode);
                asked << line.barcode;
            }
        }
        // At most 500 barcodes per statement; ordering by ckdh decides which warehouse's row wins
        // for a barcode stocked in several.
        for (qsizetype from = 0; from < asked.size(); from += 500) {
            QStringList quoted;
            for (const QString &barcode : asked.mid(from, 500))
                quoted << db::QuotedStr(barcode);
            QSqlQuery rows = connection.execForwardOnly(QStringLiteral("select tm,item,cmdh,ysdh from cpkc where tm in (")
                                                        + quoted.join(QLatin1Char(',')) + QStringLiteral(") order by ckdh"));
            take(rows);
        }
        // Barcodes no batch returned are remembered as missing, so later chunks never ask for them
        // again.
        for (const QString &barcode : std::as_const(asked))
            if (!barcodes.contains(barcode))
                missing.insert(barcode);
        for (const CountMachineLine &line : std::as_const(chunk)) {
            const auto found = barcodes.constFind(line.barcode);
            if (found == barcodes.constEnd()) {
                // An unknown barcode is written with its quantity and the time of the check,
                // GBK-encoded when the encoder is available and UTF-8 otherwise.
                const QString text = line.barcode + QLatin1Char(',') + line.quantity.toString() + QStringLiteral("检测时间：")
                                     + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                     + QLatin1Char('\n');
                result.failedLines->write(gbk.isValid() ? QByteArray(gbk.encode(text)) : text.toUtf8());
                ++result.failedTotal;
                continue;
            }
            const auto known = countOf.constFind(found->key);
            // Counts keep the order of each key's first line; a key counted 5 and later 3 ends at
            // 3, not 8.
            if (known != countOf.constEnd()) {
                result.counts[*known].quantity = line.quantity; // the file's last count of a key stands
            } else {
                countOf.insert(found->key, int(result.counts.size()));
                result.counts.append(*found);
                result.counts.last().quantity = line.quantity;
            }
        }
        chunk.clear();
    };

    // At least 1, so the progress division never divides by zero for an empty or unsized file.
    const qint64 size = qMax<qint64>(reader.size(), 1);
    QList<CountMachineLine> chunk;
    for (int lines = 1;; ++lines) {
        const CountMachineReader::Result next = reader.next();
        if (next == CountMachineReader::Result::End)
            break;
        if (next == CountMachineReader::Result::Line) {
            chunk.append(reader.line());
            // Lines are resolved 2000 at a time, which bounds the chunk and the barcodes asked per
            // round.
            if (chunk.size() >= 2000)
                resolve(chunk);
        } else if (++result.refusedTotal <= listed) {
            result.refused.append(reader.refused());
        }
        // Every 2000 reads, progress gets the permille of bytes read, so 500 of 1000 bytes gives
        // 500; a false return cancels.
        if (lines % 2000 == 0 && progress && !progress(int(reader.bytesRead() * 1000 / size))) {
            result.cancelled = true;
            // On cancel the pending chunk is left unresolved, so counts holds only the lines
            // resolved so far.
            return result;
        }
    }
    // Resolves the last partial chunk, which may be empty.
    resolve(chunk);
    return result;
}

// --- Count spreadsheets ------------------------------------------------------

namespace {

QString cellText(const QVariant &value)
{
    // Invalid and null cells read as empty text.
    if (!value.isValid() || value.isNull())
        return {};
    // Doubles are printed with four places, then trailing zeros and a bare dot are stripped, so
    // 0.25 reads as 0.25 and 100 reads as 100.
    if (value.typeId() == QMetaType::Double) {
        // 3 rather than 3.0, 12.5 as 12.5, codes of digits without exponent.
        return QString::number(value.toDouble(), 'f', 4).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    }
    return value.toString().trimmed();
}

} // namespace

QList<CountSheetRow> ReadCountSheet(const QString &path, const QHash<QString, QString> &aliases)
{
    return CountSheetRows(sheet::ReadFirstSheet(path), aliases);
}

QList<CountSheetRow> CountSheetRows(const sheet::SheetData &data, const QHash<QString, QString> &aliases)
{
    const QStringList captions = {QStringLiteral("货号"), QStringLiteral("品名规格"), QStringLiteral("颜色"),
                                  QStringLiteral("尺码"), QStringLiteral("单位"), QStringLiteral("盘点数量")};
    QList<int> columns(captions.size(), -1);
    // An empty sheet has no header, so every caption counts as missing and the call throws.
    const QVariantList header = data.rows.isEmpty() ? QVariantList() : data.rows.first();
    for (int column = 0; column < header.size(); ++column) {
        const QString caption = cellText(header.at(column));
        // A header matches a caption directly or through aliases, which maps header text to one of
        // the captions; when two columns match, the leftmost one is used.
        int index = captions.indexOf(caption);
        if (index < 0)
            index = captions.indexOf(aliases.value(caption));
        if (index >= 0 && columns[index] < 0)
            columns[index] = column;
    }
    QStringList missing;
    for (int i = 0; i < captions.size(); ++i)
        if (columns[i] < 0)
            missing << captions[i];
    // Throws naming every missing caption at once rather than only the first.
    if (!missing.isEmpty())
        throw sheet::SheetError(QStringLiteral("工作表缺少列：") + missing.join(QStringLiteral("、")));

    QList<CountSheetRow> rows;
    // Data starts below the header; rows whose six cells are all blank are skipped, and every
    // other row is kept as text.
    for (int row = 1; row < data.rowCount(); ++row) {
        const auto cell = [&](int index) { return cellText(data.cell(row, columns[index])); };
        CountSheetRow line{cell(0), cell(1), cell(2), cell(3), cell(4), cell(5)};
        if (line.item.isEmpty() && line.name.isEmpty() && line.colour.isEmpty() && line.size.isEmpty()
            && line.unit.isEmpty() && line.quantity.isEmpty())
            continue;
        rows.append(line);
    }
    return rows;
}

// --- Generating the adjustment ----------------------------------------------

QString AdjustmentOfStocktaking(db::Connection &connection, const QString &stocktakingNo)
{
    // The lowest-numbered adjustment of the stocktaking, or empty when it has none.
    QSqlQuery query = connection.exec(QStringLiteral("select tzdh from pdtzzb where pddh=:pddh order by tzdh"),
                                      {{QStringLiteral("pddh"), stocktakingNo}});
    return query.next() ? query.value(0).toString().trimmed() : QString();
}

GeneratedAdjustment GenerateAdjustment(db::Connection &connection, const QString &stocktakingNo,
                                       const std::function<void(int, int)> &progress)
{
    GeneratedAdjustment result;
    db::Transaction unit(connection);
    // A costing in progress first (it locks the documents); the adjustment's
    // month is checked below.
    WaitForMonthEnd(connection);
    // The header row's lock serialises the generations of one stocktaking:
    // a second one waits here and then finds the first one's adjustment.
    // (Writes before any read, so that SQLite waits for the lock instead of
    // failing on a read lock taken before.)
    if (connection.execAffected(QStringLiteral("update pdzbzb set checkflag=checkflag where pddh=:pddh"),
                                {{QStringLiteral("pddh"), stocktakingNo}})
        == 0)
        throw db::DatabaseError(QStringLiteral("盘点单%1不存在，请先保存！").arg(stocktakingNo));
    // The update above proved the header row exists, so this read returns a row.
    QSqlQuery header = connection.exec(QStringLiteral("select ckdh from pdzbzb where pddh=:pddh"),
                                       {{QStringLiteral("pddh"), stocktakingNo}});
    header.next();
    const QString warehouse = header.value(0).toString();
    header.finish();
    // A second caller, after waiting on the lock, returns the first caller's number in existing
    // and generates nothing.
    result.existing = AdjustmentOfStocktaking(connection, stocktakingNo);
    if (!result.existing.isEmpty())
        return result;

    // The next number of the server's day.
    QSqlQuery now = connection.exec(QStringLiteral("select getdate()"));
    now.next();
    // The server's clock gives the day, so every workstation numbers by the same day.
    const QDateTime serverNow = now.value(0).toDateTime();
    const QString day = serverNow.date().toString(QStringLiteral("yyyyMMdd"));
    QSqlQuery largest = connection.exec(QStringLiteral("select max(tzdh) from pdtzzb where tzdh like :day"),
                                        {{QStringLiteral("day"), QString(day + QLatin1Char('%'))}});
    const QString last = largest.next() ? largest.value(0).toString().trimmed() : QString();
    largest.finish();
    bool isNumber = last.isEmpty();
    // The number is the day plus a four-digit sequence: no number yet gives the day followed by
    // 0001, and a last number ending in 0007 gives one ending in 0008. A last number ending in
    // 9999 carries into the day digits, so the startsWith check fails and the call throws, as it
    // also does when the last number is not digits.
    const QString number = last.isEmpty() ? day + QStringLiteral("0001") : QString::number(last.toULongLong(&isNumber) + 1);
    if (!isNumber || !number.startsWith(day))
        throw db::DatabaseError(QStringLiteral("今天的调整单号已用完或无效（%1），不能生成调整单！").arg(last));

    // The lines in one statement: those whose counted quantity differs from
    // the book (a missing quantity counts as 0), numbered from 1 in line
    // order, sl = counted − book; the archive's cost (three places) is money
    // here, so it and the amount sl × cost are rounded to cents, halves to
    // even.
    const QString sl = QStringLiteral("(coalesce(D.pdsl,0)-coalesce(D.kcsl,0))");
    // Dividing by 1 to two places rounds: cbj 12.345 becomes 12.34, and a line counted 8 against a
    // book of 10 gets sl -2 and je -24.68.
    const QString cost = db::DivideEvenSql(connection.backend(), QStringLiteral("coalesce(C.cbj,0)"), QStringLiteral("1"), 2);
    const QString amount = db::DivideEvenSql(connection.backend(), sl + QLatin1Char('*') + cost, QStringLiteral("1"), 2);
    const int written = connection.execAffected(
        QStringLiteral("insert into pdtzcb(tzdh,xh,item,cmdh,ysdh,sl,kcsl,pdsl,cbj,je,bz) select :tzdh,"
                       "row_number() over (order by D.xh),D.item,D.cmdh,D.ysdh,%1,coalesce(D.kcsl,0),coalesce(D.pdsl,0),%2,%3,"
                       ":note||D.xh||' ' from pdzbcb D left outer join cpda C on C.item=D.item "
                       "where D.pddh=:pddh and coalesce(D.pdsl,0)<>coalesce(D.kcsl,0)")
            .arg(sl, cost, amount),
        {{QStringLiteral("tzdh"), number},
         {QStringLiteral("pddh"), stocktakingNo},
         {QStringLiteral("note"), QStringLiteral("盘点单号：%1 序号：").arg(stocktakingNo)}});
    // The month check and the header come only after lines exist, so a stocktaking without
    // differences never fails on a closed month.
    if (written == 0)
        return result; // nothing differs: no adjustment (the unit writes nothing)
    // The adjustment is dated today: not into a costed or closed month.
    CheckMonthsOpen(connection, serverNow.date());
    // The header is written in state '1', the state AuditAdjustment audits from; djrq is the
    // server's day at midnight.
    connection.exec(QStringLiteral("insert into pdtzzb(tzdh,pddh,ckdh,djrq,checkflag,bz) "
                                   "values(:tzdh,:pddh,:ckdh,:djrq,'1',:bz)"),
                    {{QStringLiteral("tzdh"), number},
                     {QStringLiteral("pddh"), stocktakingNo},
                     {QStringLiteral("ckdh"), warehouse},
                     {QStringLiteral("djrq"), QDateTime(serverNow.date(), QTime(0, 0))},
                     {QStringLiteral("bz"), QStringLiteral("盘点生成的调整单！")}});
    // Progress is reported once, with both arguments set to the number of lines written.
    if (progress)
        progress(written, written);
    // Number and lines are filled only after the commit; the early returns leave them empty.
    unit.commit();
    result.number = number;
    result.lines = written;
    return result;
}

// --- Auditing an adjustment --------------------------------------------------

bool AuditAdjustment(db::Connection &connection, const QString &adjustmentNo, bool audit)
{
    db::Transaction unit(connection);
    // Auditing moves checkflag from 1 to 2, and unauditing moves it back from 2 to 1.
    const QString from = audit ? QStringLiteral("1") : QStringLiteral("2");
    const QString to = audit ? QStringLiteral("2") : QStringLiteral("1");
    // Only the workstation whose statement changed the state posts.
    const int changed = connection.execAffected(
        QStringLiteral("update pdtzzb set checkflag=:to where tzdh=:tzdh and checkflag=:from"),
        {{QStringLiteral("to"), to}, {QStringLiteral("tzdh"), adjustmentNo}, {QStringLiteral("from"), from}});
    // False when no row was in the from state, either because the adjustment is missing or because
    // another call has already changed it.
    if (changed != 1)
        return false;
    QSqlQuery header = connection.exec(QStringLiteral("select ckdh from pdtzzb where tzdh=:tzdh"),
                                       {{QStringLiteral("tzdh"), adjustmentNo}});
    const QString warehouse = header.next() ? header.value(0).toString().trimmed() : QString();
    header.finish();
    // An adjustment without a warehouse throws rather than posting to an empty warehouse code.
    if (warehouse.isEmpty())
        throw db::DatabaseError(QStringLiteral("调整单%1没有仓库，不能审核！").arg(adjustmentNo));
    StockPosting posting(connection);
    for (const StockLine &line :
         posting.StoredLines(QStringLiteral("pdtzcb"), QStringLiteral("tzdh"), adjustmentNo))
        posting.ApplyStockDelta(warehouse, line.item, line.cmdh, line.ysdh, audit ? line.sl : -line.sl);
    // Postings are flushed inside the transaction before the commit, so the stock and the state
    // change together.
    posting.flush();
    unit.commit();
    return true;
}

} // namespace vestra
