// The stocktaking count on the generated shop: a counting machine's file of
// 50,000 lines imported into a stocktaking of 50,000 lines of one warehouse
// and saved, then its adjustment generated (every tenth line differs),
// through the count window, against the same work done with bare
// statements (the file read, the counted warehouse's barcodes read once,
// one prepared update per line in one transaction; the adjustment as one
// insert … select), and the import also against the least work that gives
// the same rows (the counts in a scratch table, one update). The import
// itself and the generation are reported apart from the editor's save. The stocktakings and adjustments made are deleted
// again. VESTRA_BENCH_CACHE may point at a private copy of the SQLite shop
// when other benchmarks hold the shared one. Files of 100,000 and 1,000,000
// lines are imported too (and cancelled), for their time and the memory
// they add at their peak (in a sanitizer build run with
// ASAN_OPTIONS=quarantine_size_mb=0, or the freed memory the sanitizer
// holds back is counted too).
//   bench_stocktaking [--sqlite-only] [--small]
#include "benchkit.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "documents/stocktaking.h"
#include "documents/ufrmkcpdd.h"
#include "framework/stockposting.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "shopgen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>

using namespace vestra;
using bench::timed;
using bench::ratioLine;
using bench::peakMemoryKiB;
using bench::resetPeakMemory;
using bench::ShopGenerator;

namespace {

// Measures a stocktaking's count import and its adjustment generation through the TfrmKCPDD
// window, compared with bare SQL. run() reads warehouse 1's stock keys into CountLine values and
// writes them out as a counting-machine file. It then saves three identical stocktakings bare, one
// for each side: the window, the per-line updates and the set-based floor. The window opens,
// imports and saves its own copy. It then imports two long files and cancels them, and finally
// generates its adjustment. The stored counts and the adjustment lengths are compared afterwards,
// and a mismatch aborts the run.
QTextStream &out = bench::out();

// On failure it ends the benchmark and prints the first 300 characters of the SQL. On success the
// query comes back positioned before its first row, ready for next().
QSqlQuery bareExec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        qFatal("bare statement failed: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql.left(300)));
    return query;
}

// One stock key of the warehouse. book is cksl truncated to int at read time. counted is the
// quantity written to the file.
struct CountLine {
    QString item, cmdh, ysdh, barcode;
    int book = 0;
    int counted = 0;
};

// A stocktaking of the warehouse's first `lines` stock keys, saved bare.
void addStocktaking(QSqlDatabase &db, const QString &number, const QList<CountLine> &lines)
{
    // The header and all of its lines go in one transaction, and every line starts with pdsl 0.
    if (!db.transaction())
        qFatal("begin failed");
    bareExec(db, QStringLiteral("insert into pdzbzb (pddh,ckdh,djrq,checkflag,bz) values ('%1','%2','2030-01-01 00:00:00','1','')")
                     .arg(number, ShopGenerator::warehouse(1)));
    QStringList rows;
    int xh = 0;
    for (const CountLine &line : lines) {
        rows << QStringLiteral("('%1',%2,'%3','%4','%5',%6,0)").arg(number).arg(++xh).arg(line.item, line.cmdh, line.ysdh).arg(line.book);
        // Lines go in multi-row inserts of 500. The last, shorter batch is sent when xh reaches
        // the list's size. For example, 1,000 lines make two inserts and 1,200 lines make three
        // (500, 500, 200).
        if (rows.size() == 500 || xh == lines.size()) {
            bareExec(db, QStringLiteral("insert into pdzbcb (pddh,xh,item,cmdh,ysdh,kcsl,pdsl) values ") + rows.join(QLatin1Char(',')));
            rows.clear();
        }
    }
    if (!db.commit())
        qFatal("commit failed");
}

// Rows are deleted children first: adjustment lines through their headers, then the adjustment
// headers, then the stocktaking lines and its header. A number that does not exist deletes
// nothing, so run() can call this before every add.
void removeStocktaking(QSqlDatabase &db, const QString &number)
{
    bareExec(db, QStringLiteral("delete from pdtzcb where tzdh in (select tzdh from pdtzzb where pddh='%1')").arg(number));
    bareExec(db, QStringLiteral("delete from pdtzzb where pddh='%1'").arg(number));
    bareExec(db, QStringLiteral("delete from pdzbcb where pddh='%1'").arg(number));
    bareExec(db, QStringLiteral("delete from pdzbzb where pddh='%1'").arg(number));
}

void run(const QString &backend, const bench::ShopSize &size, int lineCount, forms::MessageScript &messages)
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
    // c is the connection DMPublic now owns, and db is a copy of its QSqlDatabase handle for the
    // bare statements.
    db::Connection &c = *DMPublic->ADCNN;
    QSqlDatabase db = c.database();
    CurrentUserNo = CurrentRightsHolder = QStringLiteral("admin");
    createDMLookup();
    // The stock row count is computed as warehouses × models × ShopGenerator::Sizes. It is not
    // read from the database.
    out << backend << QStringLiteral(": stocktaking of %1 lines in a shop of %2 stock rows\n")
                          .arg(lineCount)
                          .arg(size.warehouses * size.models * ShopGenerator::Sizes);
    out.flush();

    // The warehouse's stock keys; every tenth is counted one short.
    QList<CountLine> lines;
    {
        QSqlQuery rows = bareExec(db, QStringLiteral("select item,cmdh,ysdh,tm,cksl from cpkc where ckdh='%1' order by item,cmdh")
                                          .arg(ShopGenerator::warehouse(1)));
        // Keys come in item,cmdh order, and reading stops at lineCount lines.
        while (rows.next() && lines.size() < lineCount) {
            CountLine line{rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString(),
                           rows.value(3).toString(), int(rows.value(4).toDouble()), 0};
            // Positions 0, 10, 20 and so on are counted one below book, so 50,000 lines give 5,000
            // lines that differ and 1,000 lines give 100.
            line.counted = lines.size() % 10 == 0 ? line.book - 1 : line.book;
            lines << line;
        }
    }
    // The temporary folder and its files are removed when run() returns.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("pd.txt"));
    {
        QFile text(file);
        if (!text.open(QIODevice::WriteOnly))
            qFatal("cannot write the file");
        QByteArray bytes;
        for (const CountLine &line : std::as_const(lines))
            bytes += "1," + line.barcode.toUtf8() + ',' + QByteArray::number(line.counted) + "\r\n";
        text.write(bytes);
    }
    const QString oursNo = QStringLiteral("203001010901");
    const QString bareNo = QStringLiteral("203001010902");
    const QString setNo = QStringLiteral("203001010903");
    // Any stocktaking left by an earlier run is removed first, so all three start from identical
    // rows with pdsl 0.
    for (const QString &number : {oursNo, bareNo, setNo}) {
        removeStocktaking(db, number);
        addStocktaking(db, number, lines);
    }

    // Ours: through the count window.
    auto *window = CreateForm<TfrmKCPDD>();
    // Opening is timed as locating the window's own stocktaking in MastData. Its detail dataset
    // must then hold exactly one row per line.
    const double opening = timed([&] { window->MastData->locate(QStringLiteral("pddh"), oursNo); });
    if (window->Detaildata->recordCount() != lines.size())
        qFatal("opened %d lines", window->Detaildata->recordCount());
    // Edit mode is entered before the import. The master still editing after the save click means
    // the save failed, and the texts of the messages shown are printed.
    window->BtnEdit->click();
    const double oursImport = timed([&] { window->ImportCountMachineFile(file); });
    const double oursSave = timed([&] { window->BtnSave->click(); });
    if (window->MastData->isEditing())
        qFatal("save failed: %s", qPrintable(messages.texts().join(QLatin1Char('\n'))));

    // Long files, their barcodes repeating: time, and the memory the import
    // adds at its peak, which stays the same whatever the file's length.
    QString longFiles;
    for (const int fileLines : {100000, 1000000}) {
        const QString longFile = folder.filePath(QStringLiteral("long%1.txt").arg(fileLines));
        {
            QFile text(longFile);
            if (!text.open(QIODevice::WriteOnly))
                qFatal("cannot write the file");
            QByteArray bytes;
            for (int i = 0; i < fileLines; ++i) {
                // Lines cycle through the keys, so with 50,000 keys the 1,000,000-line file
                // repeats each barcode 20 times.
                const CountLine &line = lines.at(i % lines.size());
                bytes += QByteArray::number(i) + ',' + line.barcode.toUtf8() + ',' + QByteArray::number(line.counted) + "\r\n";
                // The buffer is written out each time it passes 1 MiB, which keeps the generator's
                // own memory small before the measurement starts.
                if (bytes.size() > (1 << 20)) {
                    text.write(bytes);
                    bytes.clear();
                }
            }
            text.write(bytes);
        }
        window->BtnEdit->click();
        // resetPeakMemory clears the peak and returns the reading taken right after. added is the
        // new peak minus that baseline, in KiB, and it is shown in MB.
        const qint64 before = resetPeakMemory();
        const double importMs = timed([&] { window->ImportCountMachineFile(longFile); });
        const qint64 added = peakMemoryKiB() - before;
        messages.answer(forms::Answer::Yes); // 放弃修改
        // Cancelling drops the long file's counts, so the saved stocktaking keeps the counts from
        // the first import. If the master is still editing, the cancel did not go through.
        window->btnCancel->click();
        if (window->MastData->isEditing())
            qFatal("the import was not cancelled");
        longFiles += QStringLiteral("  %1 %2 ms, peak memory added %3 MB\n")
                         .arg(QStringLiteral("file of %1 lines imported").arg(fileLines), -42)
                         .arg(importMs, 8, 'f', 1)
                         .arg(double(added) / 1024.0, 0, 'f', 1);
    }

    messages.answer(forms::Answer::Yes);
    // A Yes answer is queued in messages before the generate click.
    const double oursGenerate = timed([&] { window->BtnExceport->click(); });

    // Bare: the same work with plain statements.
    const double bareImport = timed([&] {
        QFile text(file);
        if (!text.open(QIODevice::ReadOnly))
            qFatal("cannot read the file");
        const CountMachineFile parsed = ParseCountMachineFile(text.readAll());
        QHash<QString, QStringList> barcodes;
        QSqlQuery rows = bareExec(db, QStringLiteral("select tm,item,cmdh,ysdh from cpkc where ckdh='%1' and tm is not null and tm<>''")
                                          .arg(ShopGenerator::warehouse(1)));
        // Only the first row returned for a barcode is kept, so a barcode shared by several stock
        // keys maps to the first of them.
        while (rows.next())
            if (!barcodes.contains(rows.value(0).toString()))
                barcodes.insert(rows.value(0).toString(),
                                {rows.value(1).toString(), rows.value(2).toString(), rows.value(3).toString()});
        if (!db.transaction())
            qFatal("begin failed");
        QSqlQuery update(db);
        update.prepare(QStringLiteral("update pdzbcb set pdsl=? where pddh=? and item=? and cmdh=? and ysdh=?"));
        for (const CountMachineLine &line : parsed.lines) {
            // A barcode that is missing gives an empty list. Each key.value(i) is then an empty
            // string, and that update matches no row.
            const QStringList key = barcodes.value(line.barcode);
            update.addBindValue(line.quantity.toDouble());
            update.addBindValue(bareNo);
            update.addBindValue(key.value(0));
            update.addBindValue(key.value(1));
            update.addBindValue(key.value(2));
            if (!update.exec())
                qFatal("update failed: %s", qPrintable(update.lastError().text()));
        }
        if (!db.commit())
            qFatal("commit failed");
    });
    // The least work that gives the same rows: the counts by stock key in
    // a scratch table, a few hundred rows to a statement, and one update.
    const bool pg = backend == QLatin1String("postgresql");
    // The floor keeps each barcode's key as ready-quoted text and sends the counts in batches of
    // 500. It then uses a single joined update instead of one update per line.
    const double setImport = timed([&] {
        QFile text(file);
        if (!text.open(QIODevice::ReadOnly))
            qFatal("cannot read the file");
        const CountMachineFile parsed = ParseCountMachineFile(text.readAll());
        QHash<QString, QString> barcodes;
        QSqlQuery rows = bareExec(db, QStringLiteral("select tm,item,cmdh,ysdh from cpkc where ckdh='%1' and tm is not null and tm<>''")
                                          .arg(ShopGenerator::warehouse(1)));
        while (rows.next())
            if (!barcodes.contains(rows.value(0).toString()))
                barcodes.insert(rows.value(0).toString(), QStringLiteral("'%1','%2','%3'").arg(rows.value(1).toString(), rows.value(2).toString(),
                                                                                              rows.value(3).toString()));
        if (!db.transaction())
            qFatal("begin failed");
        // Key columns compare without regard to case: citext on PostgreSQL, and a nocase text
        // collation on SQLite.
        const QString code = pg ? QStringLiteral("citext") : QStringLiteral("text collate nocase");
        bareExec(db, QStringLiteral("create temporary table floor_counts (item %1, cmdh %1, ysdh %1, pdsl %2)")
                         .arg(code, pg ? QStringLiteral("numeric") : QStringLiteral("real")));
        QStringList values;
        for (const CountMachineLine &line : parsed.lines) {
            values << u'(' + barcodes.value(line.barcode) + u',' + line.quantity.toString() + u')';
            if (values.size() == 500) {
                bareExec(db, QStringLiteral("insert into floor_counts values ") + values.join(u','));
                values.clear();
            }
        }
        // The remainder is sent once after the loop. An exact multiple of 500 leaves nothing to
        // send here.
        if (!values.isEmpty())
            bareExec(db, QStringLiteral("insert into floor_counts values ") + values.join(u','));
        // The index is built after the inserts. On PostgreSQL, analyze gives the planner
        // statistics for the new table before the joined update.
        bareExec(db, QStringLiteral("create index floor_counts_key on floor_counts (item,cmdh,ysdh)"));
        if (pg)
            bareExec(db, QStringLiteral("analyze floor_counts"));
        bareExec(db, QStringLiteral("update pdzbcb set pdsl=c.pdsl from floor_counts c where pdzbcb.pddh='%1' and "
                                    "pdzbcb.item=c.item and pdzbcb.cmdh=c.cmdh and pdzbcb.ysdh=c.ysdh")
                         .arg(setNo));
        if (!db.commit())
            qFatal("commit failed");
        // The scratch table is dropped after the commit, so every timed run creates it again.
        bareExec(db, QStringLiteral("drop table floor_counts"));
    });
    // The adjustment header takes the fixed number 203001019999. Its lines are the stocktaking
    // lines where pdsl<>kcsl, with sl = pdsl−kcsl and the price taken from cpda, or 0 when no row
    // exists there. For example, kcsl 12, pdsl 11 and cbj 3.5 give sl −1 and je −3.50.
    const double bareGenerate = timed([&] {
        if (!db.transaction())
            qFatal("begin failed");
        bareExec(db, QStringLiteral("insert into pdtzzb(tzdh,pddh,ckdh,djrq,checkflag,bz) values('203001019999','%1','%2','2030-01-01 00:00:00','1','')")
                         .arg(bareNo, ShopGenerator::warehouse(1)));
        bareExec(db, QStringLiteral("insert into pdtzcb(tzdh,xh,item,cmdh,ysdh,sl,kcsl,pdsl,cbj,je,bz) "
                                    "select '203001019999',D.xh,D.item,D.cmdh,D.ysdh,D.pdsl-D.kcsl,D.kcsl,D.pdsl,coalesce(C.cbj,0),"
                                    "round((D.pdsl-D.kcsl)*coalesce(C.cbj,0),2),'盘点单号' from pdzbcb D left join cpda C on C.item=D.item "
                                    "where D.pddh='%1' and D.pdsl<>D.kcsl")
                         .arg(bareNo));
        if (!db.commit())
            qFatal("commit failed");
    });
    // Counts the adjustment lines of every adjustment made from the given stocktaking.
    const auto countOf = [&](const QString &number) {
        QSqlQuery q = bareExec(db, QStringLiteral("select count(*) from pdtzcb where tzdh in (select tzdh from pdtzzb where pddh='%1')").arg(number));
        q.next();
        return q.value(0).toInt();
    };
    // Returns "sum/count" over the lines whose count differs from book, for comparing the
    // stocktakings as text.
    const auto stored = [&](const QString &number) -> QString {
        QSqlQuery q = bareExec(db, QStringLiteral("select sum(pdsl), count(*) from pdzbcb where pddh='%1' and pdsl<>kcsl").arg(number));
        q.next();
        return q.value(0).toString() + u'/' + q.value(1).toString();
    };
    // The set-based copy makes no adjustment, so it is compared only on its stored counts.
    if (stored(oursNo) != stored(bareNo) || stored(setNo) != stored(bareNo))
        qFatal("counts differ: %s, %s, %s", qPrintable(stored(oursNo)), qPrintable(stored(bareNo)), qPrintable(stored(setNo)));
    const int ours = countOf(oursNo);
    const int bare = countOf(bareNo);
    // Zero is rejected too, because both sides generating nothing would pass the equality.
    if (ours != bare || ours == 0)
        qFatal("adjustments differ: %d lines against %d", ours, bare);

    // The bare import commits its own updates, so it is set against the window's import and save
    // together. Every ratio line also has a 10-second limit.
    out << QStringLiteral("  %1 %2 ms\n").arg(QStringLiteral("stocktaking opened"), -42).arg(opening, 8, 'f', 1)
        << ratioLine(QStringLiteral("counting-machine file imported and saved"), oursImport + oursSave, bareImport, 10000)
        << QStringLiteral("    (import %1 ms, save %2 ms)\n").arg(oursImport, 0, 'f', 1).arg(oursSave, 0, 'f', 1)
        << ratioLine(QStringLiteral("  against a set-based floor"), oursImport + oursSave, setImport, 10000)
        << ratioLine(QStringLiteral("adjustment of %1 lines generated").arg(ours), oursGenerate, bareGenerate, 10000)
        << ratioLine(QStringLiteral("both together"), oursImport + oursSave + oursGenerate, bareImport + bareGenerate, 10000)
        << longFiles;
    out.flush();
    delete window;
    for (const QString &number : {oursNo, bareNo, setNo})
        removeStocktaking(db, number);
    // The count of rows that disagree is only printed; it does not end the run.
    const QList<StockDiscrepancy> wrong = StockDiscrepancies(c, ShopGenerator::warehouse(1));
    out << QStringLiteral("  stock rows of the warehouse that disagree afterwards: %1\n").arg(wrong.size());
    // This copy of the handle is dropped before DMPublic, which owns the connection, is destroyed.
    db = QSqlDatabase();
    destroyDMLookup();
    destroyDMPublic();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Options options(app.arguments());
    // --small also shrinks the shop through options.shop(), and here it cuts the file to 1,000
    // lines.
    const int lines = options.has(QStringLiteral("--small")) ? 1000 : 50000;
    // One message script serves both backends' runs and outlives them.
    forms::MessageScript messages;
    return options.onEachBackend([&](const QString &backend) { run(backend, options.shop(), lines, messages); });
}
