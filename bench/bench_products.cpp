// Opening the product window and the product picker in a shop of 50,000
// models in 10 sizes and 8 colours (4,000,000 stock rows), against reading
// the rows each shows with a bare forward-only QSqlQuery; and typing into
// the picker's search box, against the server finding the same products. SQLite always;
// PostgreSQL too when VESTRA_TEST_PG names a server. The data are generated
// by set-based statements (a recursive CTE, generate_series).
#include "benchkit.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "framework/pickfilter.h"
#include "framework/udmlookup.h"
#include "masterdata/ufrmcpdasel.h"
#include "masterdata/ufrmcpdawh.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTextStream>
#include <algorithm>

using namespace vestra;
using bench::msSince;

namespace {

constexpr int Products = 50000;
constexpr int Sizes = 10;
constexpr int Colours = 8;
constexpr int Runs = 3;
QTextStream &out = bench::out();

// Units are shipped; sizes, colours, warehouses, suppliers and categories
// are a handful of rows.
void addCodeTables(db::Connection &c)
{
    db::Transaction transaction(c);
    for (int i = 1; i <= Sizes; ++i)
        c.exec(QStringLiteral("insert into cm (dh,mc,flag) values ('C%1','%2码',1)").arg(i, 2, 10, QLatin1Char('0')).arg(34 + i));
    const char *colours[] = {"黑色", "白色", "藏青", "卡其", "酒红", "浅灰", "军绿", "米白"};
    for (int i = 0; i < Colours; ++i)
        c.exec(QStringLiteral("insert into ys (dh,mc,flag) values ('Y%1','%2',1)").arg(i + 1, 2, 10, QLatin1Char('0')).arg(QString::fromUtf8(colours[i])));
    c.exec(QStringLiteral("insert into ck (dh,mc,flag) values ('001','总仓',1)"));
    for (int i = 0; i < 50; ++i)
        c.exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('GYS%1','2','供应商%1',1)").arg(i, 3, 10, QLatin1Char('0')));
    c.exec(QStringLiteral("insert into cplb (dh,mc,cs,flag) values ('001','服装',1,1)"));
    for (int i = 1; i <= 30; ++i)
        c.exec(QStringLiteral("insert into cplb (dh,mc,cs,flag) values ('001%1','类别%1',2,1)").arg(i, 3, 10, QLatin1Char('0')));
    transaction.commit();
}

// 50,000 products, then every product in every size and colour of one warehouse.
void addProductsAndStock(db::Connection &c)
{
    const bool sqlite = c.backend() == db::Backend::SQLite;
    const QString columns = QStringLiteral("insert into cpda (item,pm,dwdh,pfj,lsj,zdsj,cbj,gysdh,zk,zj,cplb,flag,selflag,"
                                           "selqty,checkflag) ");
    const QString values = sqlite
        ? QStringLiteral("select 'P'||substr('0000000'||i,-7), '男式休闲衬衫 '||(i%977)||'号款', '001', 80+i%300, "
                         "100+i%400, 90+i%400, 50.5+i%200, 'GYS'||substr('000'||(i%50),-3), 100, 0, "
                         "'001'||substr('000'||(1+i%30),-3), 1, 0, 0, '1' from n")
        : QStringLiteral("select 'P'||lpad(i::text,7,'0'), '男式休闲衬衫 '||(i%977)||'号款', '001', 80+i%300, "
                         "100+i%400, 90+i%400, 50.5+i%200, 'GYS'||lpad((i%50)::text,3,'0'), 100, 0, "
                         "'001'||lpad((1+i%30)::text,3,'0'), 1, 0, 0, '1' from generate_series(0,%1) as g(i)")
              .arg(Products - 1);
    db::Transaction transaction(c);
    if (sqlite)
        c.execNative(QStringLiteral("with recursive n(i) as (select 0 union all select i+1 from n where i < %1) ")
                         .arg(Products - 1)
                     + columns + values);
    else
        c.execNative(columns + values);
    c.execNative(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,aqsl,selflag,selqty,qckcsl) "
                                "select '001', p.item, m.dh, y.dh, 3, 0, 0, 0, 5 "
                                "from cpda p cross join cm m cross join ys y order by p.item"));
    transaction.commit();
    if (sqlite)
        c.execNative(QStringLiteral("analyze"));
    else
        c.execNative(QStringLiteral("analyze cpda; analyze cpkc"));
}

// Every statement, each value read once.
double readBare(db::Connection &c, const QStringList &statements, int expectedRows)
{
    QElapsedTimer timer;
    timer.start();
    int rows = 0;
    qint64 values = 0;
    for (const QString &statement : statements) {
        QSqlQuery query = c.execForwardOnly(statement);
        const int columns = query.record().count();
        while (query.next()) {
            ++rows;
            for (int i = 0; i < columns; ++i)
                values += query.value(i).isNull() ? 0 : 1;
        }
    }
    if (rows < expectedRows || values == 0)
        qFatal("read %d rows, expected at least %d", rows, expectedRows);
    return msSince(timer);
}

// The lookup module as the windows use it; the whole stock table it also
// holds is left closed (it is no part of opening these windows).
void createLookups(db::Connection &c)
{
    DMLookup = new TDMLookup(&c);
    for (db::DataSet *dataSet : DMLookup->dataSets()) {
        if (dataSet != DMLookup->ADOCPKC && dataSet != DMLookup->ADOCpda)
            dataSet->open();
    }
}

// Creating the window, its start-up, showing it and painting it once.
template <typename Window>
double openWindow(const std::function<void(Window &)> &check)
{
    QElapsedTimer timer;
    timer.start();
    Window *window = CreateForm<Window>();
    window->resize(1000, 700);
    window->show();
    QApplication::processEvents();
    const double ms = msSince(timer);
    check(*window);
    delete window;
    QApplication::processEvents();
    return ms;
}

void report(const QString &what, double window, double bare)
{
    out << bench::ratioLine(what, window, bare);
    out.flush();
}

void run(const QString &backend)
{
    test::TestDatabase database(backend);
    createDMPublic();
    DMPublic->useConnection(database.openSecondConnection());
    db::Connection &c = *DMPublic->ADCNN;
    CurrentUserNo = CurrentRightsHolder = QStringLiteral("admin");

    QElapsedTimer timer;
    timer.start();
    addCodeTables(c);
    addProductsAndStock(c);
    out << backend << ": " << Products << " products, " << Products * Sizes * Colours << " stock rows generated in "
        << QString::number(msSince(timer) / 1000, 'f', 1) << " s\n";
    out.flush();
    createLookups(c);

    // The product window: the archive, the current product's stock, the
    // supplier names and the small lookups it reads again.
    QString current;
    const auto checkProducts = [&current](Tfrmcpdawh &window) {
        if (window.MastData->recordCount() != Products)
            qFatal("the product window holds %d products", window.MastData->recordCount());
        if (window.ADOCPKC->recordCount() != Sizes * Colours)
            qFatal("the stock tab holds %d rows", window.ADOCPKC->recordCount());
        current = window.MastData->fieldByName(QStringLiteral("item"))->asString();
    };
    openWindow<Tfrmcpdawh>(checkProducts); // warms the caches, names the current product
    const QStringList windowStatements = {
        QStringLiteral("select * from cpda"),
        QStringLiteral("select * from cpkc where item=") + db::QuotedStr(current),
        QStringLiteral("select khcsdh,mc from khcsda where khcsflag='2'"),
    };
    double bare = 1e300, window = 1e300;
    for (int i = 0; i < Runs; ++i) {
        bare = std::min(bare, readBare(c, windowStatements, Products));
        window = std::min(window, openWindow<Tfrmcpdawh>(checkProducts));
    }
    report(QStringLiteral("product window"), window, bare);

    // The picker: its list with the names and the tree of used categories.
    const auto checkPicker = [](Tfrmcpdasel &picker) {
        if (picker.CpdaData->recordCount() != Products)
            qFatal("the picker lists %d products", picker.CpdaData->recordCount());
    };
    const QStringList pickerStatements = {
        ProductPickerSql(),
        QStringLiteral("select Distinct left(cplb,3) as cs1,left(cplb,6) as cs2,left(cplb,9) as cs3 ,left(cplb,12) as cs4 "
                       "from cpda order by cs1"),
        QStringLiteral("select dh,mc from cplb"),
    };
    openWindow<Tfrmcpdasel>(checkPicker);
    bare = window = 1e300;
    for (int i = 0; i < Runs; ++i) {
        bare = std::min(bare, readBare(c, pickerStatements, Products));
        window = std::min(window, openWindow<Tfrmcpdasel>(checkPicker));
    }
    report(QStringLiteral("product picker"), window, bare);

    // Typing: each text narrows the list read (the barcodes asked of the
    // server as after a pause), against the server selecting the products
    // whose code or name holds it, or whose barcode starts with it.
    {
        Tfrmcpdasel *picker = CreateForm<Tfrmcpdasel>();
        picker->show();
        QApplication::processEvents();
        const QStringList texts = {QStringLiteral("衬"), QStringLiteral("衬衫 97"), QStringLiteral("977号"),
                                   QStringLiteral("P001234"), QStringLiteral("690123")};
        double typing = 1e300;
        bare = 1e300;
        for (int i = 0; i < Runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            for (const QString &text : texts) {
                picker->edtSearch->setText(text);
                picker->Search->apply();
                if (text == QLatin1String("P001234") && picker->CpdaData->recordCount() != 10)
                    qFatal("typing P001234 lists %d products", picker->CpdaData->recordCount());
            }
            typing = std::min(typing, msSince(timer));
            timer.restart();
            for (const QString &text : texts) {
                const QVariantMap params = {{QStringLiteral("text"), LikePattern(text, false)},
                                            {QStringLiteral("pattern"), LikePattern(text, true)}};
                QSqlQuery query = c.execForwardOnly(
                    QStringLiteral("select item,pm from cpda where item like :text escape '!' or pm like :text escape '!' "
                                   "or item in (") + ProductBarcodeSql() + u')',
                    params);
                while (query.next())
                    ;
            }
            bare = std::min(bare, msSince(timer));
        }
        delete picker;
        QApplication::processEvents();
        report(QStringLiteral("picker typing"), typing, bare);
    }

    destroyDMLookup();
    destroyDMPublic();
}

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    out << "Opening the product window and picker, best of " << Runs << " runs" << Qt::endl;
    return bench::Options(app.arguments()).onEachBackend(run);
}
