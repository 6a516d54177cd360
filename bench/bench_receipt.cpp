// The goods receipt window on the generated shop (10 warehouses, 1,000,000
// stock rows, 3,000,000 document lines): saving a new 200-line receipt with
// its posting, modifying it (every line taken back and applied again), a
// barcode scanned into the open 200-line receipt, and opening it. Saves and
// the scan are compared with the same statements run with bare QSqlQuery in
// one transaction. Every receipt made is deleted again through the window.
//   bench_receipt [--sqlite-only] [--small]
#include "benchkit.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "documents/ufrmrkd.h"
#include "framework/stockposting.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"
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

// The number of lines in each receipt. randomLines produces this many, and the reopened receipt is
// checked against it.
constexpr int Lines = 200;
// Seven runs per path; the reported figures are medians over them.
constexpr int Runs = 7;
QTextStream &out = bench::out();

struct Line {
    QString item, cmdh, ysdh;
    int sl = 1;
};

// Draws random model and size pairs and skips any pair already taken. The colour comes from the
// model, so each line is a distinct stock key. The loop ends only when 200 distinct pairs exist,
// so the shop needs at least 200 model and size combinations. bounded(20) gives 0 to 19, so
// quantities run from 1 to 20.
QList<Line> randomLines(const bench::ShopSize &size, QRandomGenerator &random)
{
    QList<Line> lines;
    QSet<QPair<int, int>> taken;
    while (lines.size() < Lines) {
        const int model = 1 + int(random.bounded(size.models));
        const int sz = 1 + int(random.bounded(ShopGenerator::Sizes));
        if (taken.contains({model, sz}))
            continue;
        taken.insert({model, sz});
        lines.append({ShopGenerator::item(model), ShopGenerator::sizeCode(sz), ShopGenerator::colourCode(model),
                      1 + int(random.bounded(20))});
    }
    return lines;
}

// The statements of a save run bare: the number and closing checks, the
// header, the stored lines read back (modifying), one increment per stock
// key (a missing row created with the barcode of its product, size and
// colour), the lines written.
class BareReceipt {
public:
    explicit BareReceipt(db::Connection &connection)
        : m_db(connection.database()), m_pg(connection.backend() == db::Backend::PostgreSQL)
    {
    }

    void save(const QString &number, const QString &warehouse, const QList<Line> &lines, bool modify)
    {
        const QString no = db::QuotedStr(number);
        const QString ck = db::QuotedStr(warehouse);
        // The closing check and, for a new receipt, the number check run before the transaction
        // opens.
        exec(QStringLiteral("select max(djrq) from jzzqbzb where ckdh=") + ck);
        if (!modify)
            exec(QStringLiteral("select 1 from rkdzb where rkdh=") + no);
        if (!m_db.transaction())
            qFatal("begin failed");
        // Holds one entry per stock key: a representative line and the net quantity change. The
        // key joins item, size and colour with the 0x1f separator so the parts cannot run
        // together. It is lowercased, so keys that differ only in case merge.
        QMap<QString, std::pair<Line, int>> net;
        const auto add = [&](const Line &l, int d) {
            const QString key = (l.item + QLatin1Char('\x1f') + l.cmdh + QLatin1Char('\x1f') + l.ysdh).toLower();
            auto it = net.find(key);
            if (it == net.end())
                net.insert(key, {l, d});
            else
                it->second += d;
        };
        // When modifying, stored quantities enter negated. A line stored with 5 and typed again
        // with 8 nets to +3, and an unchanged 5 nets to 0.
        if (modify) {
            QSqlQuery stored = exec(QStringLiteral("select item,cmdh,ysdh,sl from rkdcb where rkdh=") + no);
            while (stored.next())
                add({stored.value(0).toString(), stored.value(1).toString(), stored.value(2).toString()},
                    -stored.value(3).toInt());
        }
        for (const Line &l : lines)
            add(l, l.sl);
        QStringList rows;
        for (const auto &[l, d] : std::as_const(net)) {
            // On PostgreSQL only the first VALUES row carries ::citext, which is enough to type
            // the columns of the whole VALUES list.
            const QString cast = m_pg && rows.isEmpty() ? QStringLiteral("::citext") : QString();
            rows << QLatin1Char('(') + ck + cast + QLatin1Char(',') + db::QuotedStr(l.item) + cast + QLatin1Char(',')
                        + db::QuotedStr(l.cmdh) + cast + QLatin1Char(',') + db::QuotedStr(l.ysdh) + cast + QLatin1Char(',')
                        + QString::number(d) + QLatin1Char(')');
        }
        // One upsert posts every key. A missing stock row is created with the net quantity and the
        // largest barcode found for that item, size and colour in any warehouse, or '' if none. An
        // existing row gets the change added, and keys netting to 0 are left untouched. The "where
        // 1=1" keeps SQLite from reading ON CONFLICT as part of the join.
        exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,tm) select v.column1,v.column2,v.column3,"
                            "v.column4,v.column5,coalesce((select max(t.tm) from cpkc t where t.item=v.column2 and "
                            "t.cmdh=v.column3 and t.ysdh=v.column4),'') from (values ")
             + rows.join(QLatin1Char(','))
             + QStringLiteral(") v where 1=1 on conflict (ckdh,item,cmdh,ysdh) do update set "
                              "cksl=coalesce(cpkc.cksl,0)+excluded.cksl where excluded.cksl<>0"));
        // A modified receipt keeps its header row and has all its lines deleted, so the inserts
        // below rewrite them in full.
        if (modify) {
            exec(QStringLiteral("update rkdzb set ckdh=") + ck + QStringLiteral(" where rkdh=") + no);
            exec(QStringLiteral("delete from rkdcb where rkdh=") + no);
        } else {
            // A new header gets a fixed supplier, date, operator and flags.
            exec(QStringLiteral("insert into rkdzb (rkdh,ckdh,khcsdh,djrq,czy,flag,checkflag) values (") + no + QLatin1Char(',')
                 + ck + QStringLiteral(",'GYS001','2030-01-01 00:00:00','admin',1,'1')"));
        }
        // Line sequence numbers start at 1. With dj fixed at 1, je equals the quantity.
        int xh = 0;
        for (const Line &l : lines)
            exec(QStringLiteral("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,dj,je,flag,xh) values (") + no + QLatin1Char(',')
                 + db::QuotedStr(l.item) + QLatin1Char(',') + db::QuotedStr(l.cmdh) + QLatin1Char(',')
                 + db::QuotedStr(l.ysdh) + QLatin1Char(',') + QString::number(l.sl) + QStringLiteral(",1,")
                 + QString::number(l.sl) + QStringLiteral(",0,") + QString::number(++xh) + QLatin1Char(')'));
        if (!m_db.commit())
            qFatal("commit failed");
    }

    // What a scan asks of the database: the stock rows of the barcode.
    void scan(const QString &barcode)
    {
        // Reads every stock row with the scanned barcode, fetching them all so the timing covers
        // the full result.
        QSqlQuery rows = exec(QStringLiteral("select * from cpkc where tm=") + db::QuotedStr(barcode));
        while (rows.next()) {
        }
    }

    // Saving an empty line list as a modification takes back every stored quantity and deletes the
    // lines; the header is removed afterwards.
    void remove(const QString &number)
    {
        QList<Line> none;
        save(number, ShopGenerator::warehouse(1), none, true); // the stock taken back
        exec(QStringLiteral("delete from rkdzb where rkdh=") + db::QuotedStr(number));
    }

private:
    // Stops the bench on any failing statement and prints its error with the first 300 characters
    // of the SQL.
    QSqlQuery exec(const QString &sql)
    {
        QSqlQuery query(m_db);
        if (!query.exec(sql))
            qFatal("bare statement failed: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql.left(300)));
        return query;
    }
    QSqlDatabase m_db;
    bool m_pg;
};

// A disabled button stops the bench, so a step the window refuses is never timed as if it ran.
void click(QToolButton *button)
{
    if (!button->isEnabled())
        qFatal("%s is not enabled", qPrintable(button->objectName()));
    button->click();
}

// A line whose item, size and colour already exist in the detail set is edited in place; otherwise
// a new line is appended with its key. The quantity is then set and each line posted on its own.
void typeLines(Tfrmrkd *window, const QList<Line> &lines)
{
    db::DataSet *data = window->Detaildata;
    for (const Line &l : lines) {
        if (data->locate(QStringLiteral("item;cmdh;ysdh"), QVariantList{l.item, l.cmdh, l.ysdh}))
            data->edit();
        else {
            data->append();
            data->fieldByName(QStringLiteral("item"))->setAsString(l.item);
            data->fieldByName(QStringLiteral("cmdh"))->setAsString(l.cmdh);
            data->fieldByName(QStringLiteral("ysdh"))->setAsString(l.ysdh);
        }
        data->fieldByName(QStringLiteral("sl"))->setAsDecimal(Decimal(l.sl));
        data->post();
    }
}

void run(const QString &backend, const bench::ShopSize &size, forms::MessageScript &messages)
{
    // Generates the shop, or reuses a stored one, for this backend and size, printing each
    // generation step as it goes.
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

    auto *window = CreateForm<Tfrmrkd>();
    BareReceipt bare(c);
    // A fixed seed makes every run draw the same lines and barcodes.
    QRandomGenerator random(7);
    QList<double> oursAdd, oursEdit, bareAdd, bareEdit, oursScan, bareScan, opening;
    for (int run = 0; run < Runs; ++run) {
        // Ours: through the window's buttons.
        click(window->BtnAppend);
        // Both paths post to warehouse(1), the warehouse StockDiscrepancies checks at the end.
        window->MastData->fieldByName(QStringLiteral("ckdh"))->setAsString(ShopGenerator::warehouse(1));
        window->MastData->fieldByName(QStringLiteral("khcsdh"))->setAsString(QStringLiteral("GYS001"));
        typeLines(window, randomLines(size, random));
        oursAdd << timed([&] { click(window->BtnSave); });
        // A header still in editing after Save means the save was refused; the queued messages
        // explain why.
        if (window->MastData->isEditing())
            qFatal("save failed: %s", qPrintable(messages.texts().join(QLatin1Char('\n'))));
        const QString number = window->MastData->fieldByName(QStringLiteral("rkdh"))->asString();

        click(window->BtnEdit);
        // Every line gets a new quantity, so the modified save takes back and applies all 200
        // lines.
        for (window->Detaildata->first(); !window->Detaildata->eof(); window->Detaildata->next()) {
            window->Detaildata->edit();
            window->Detaildata->fieldByName(QStringLiteral("sl"))->setAsDecimal(Decimal(1 + int(random.bounded(20))));
            window->Detaildata->post();
        }
        oursEdit << timed([&] { click(window->BtnSave); });

        // Scanning into the open receipt of 200 lines: lookup, line, totals.
        click(window->BtnEdit);
        const int model = 1 + int(random.bounded(size.models));
        const QString barcode = ShopGenerator::barcode(model, 1 + int(random.bounded(ShopGenerator::Sizes)));
        widgets::DBGrid *grid = window->DetailGridDBTableView1;
        oursScan << timed([&] {
            window->BarcodeEntry(barcode);
            // Reading the je footer forces the totals into the timed work.
            grid->footerValue(grid->columnByField(QStringLiteral("je"))->index());
        });
        bareScan << timed([&] { bare.scan(barcode); });
        // The answer is queued before Cancel so the confirmation that discards the scanned line
        // gets Yes.
        messages.answer(forms::Answer::Yes); // the scanned line is discarded
        click(window->btnCancel);

        // Opening it again from another receipt.
        window->MastData->first();
        opening << timed([&] { window->MastData->locate(QStringLiteral("rkdh"), number); });
        if (window->Detaildata->recordCount() != Lines)
            qFatal("opened %d lines", window->Detaildata->recordCount());

        // Answers Yes to the delete confirmation, so the deletion also takes back the posted
        // stock.
        messages.answer(forms::Answer::Yes);
        click(window->BtnDelete);

        // Bare: the same work on another number, deleted again the same way.
        const QString bareNumber = QStringLiteral("20300102%1").arg(run + 1, 4, 10, QLatin1Char('0'));
        const QList<Line> lines = randomLines(size, random);
        bareAdd << timed([&] { bare.save(bareNumber, ShopGenerator::warehouse(1), lines, false); });
        // Same keys with new quantities, matching the window's modification.
        QList<Line> changed = lines;
        for (Line &l : changed)
            l.sl = 1 + int(random.bounded(20));
        bareEdit << timed([&] { bare.save(bareNumber, ShopGenerator::warehouse(1), changed, true); });
        bare.remove(bareNumber);
    }
    out << ratioLine(QStringLiteral("new 200-line receipt saved"), median(oursAdd), median(bareAdd), 200)
        << ratioLine(QStringLiteral("200-line receipt modified"), median(oursEdit), median(bareEdit), 200)
        << ratioLine(QStringLiteral("barcode scanned into 200 lines"), median(oursScan), median(bareScan), 30)
        << QStringLiteral("  %1 %2 ms (target < 300 ms) %3\n")
               .arg(QStringLiteral("200-line receipt opened"), -34)
               .arg(median(opening), 7, 'f', 1)
               .arg(median(opening) < 300 ? QStringLiteral("ok") : QStringLiteral("TOO SLOW"));
    // After all runs on both paths, each receipt has been posted, changed and deleted. Any stock
    // row of the warehouse that disagrees is counted here.
    const QList<StockDiscrepancy> wrong = StockDiscrepancies(c, ShopGenerator::warehouse(1));
    out << QStringLiteral("  stock rows of the warehouse that disagree afterwards: %1\n").arg(wrong.size());
    out.flush();
    delete window;
    destroyDMLookup();
    destroyDMPublic();
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is set unconditionally before QApplication starts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Options options(app.arguments());
    // One message script serves every backend run; its queued answers are consumed by the window's
    // dialogs.
    forms::MessageScript messages;
    return options.onEachBackend([&](const QString &backend) { run(backend, options.shop(), messages); });
}
