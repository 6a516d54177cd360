// Search as you type in every picker, on every backend: the product picker,
// the general search dialog on customers, suppliers and salespersons, and
// the two stock-row pickers. What is typed narrows the list to the rows
// whose code, name, short name, barcode (or size and colour) hold it, and
// Enter in the search box takes the first of them and closes the picker;
// typed %, _ and quotes are text, never pattern or statement.
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "framework/categorycodes.h"
#include "framework/pickfilter.h"
#include "framework/udmlookup.h"
#include "framework/ufrmcplbsel.h"
#include "framework/ufrmcpyscm.h"
#include "framework/ufrmpublicsearch.h"
#include "masterdata/ufrmcpdasel.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;

namespace {

// Products with names, barcodes of their stock rows (A01, A02) and of their
// own (B01), a % and an _ in C_1, a quote in D01; customers with short
// names, one holding a %; salespersons and an employee who is none; stock
// rows of the products in warehouse 001 (and one in 002).
void seed()
{
    exec(QStringLiteral("insert into ck (dh,mc,flag) values ('001','总仓',1)"));
    exec(QStringLiteral("insert into ck (dh,mc,flag) values ('002','门店',1)"));
    exec(QStringLiteral("insert into ys (dh,mc,flag) values ('001','黑色',1)"));
    exec(QStringLiteral("insert into ys (dh,mc,flag) values ('002','白色',1)"));
    exec(QStringLiteral("insert into cm (dh,mc,flag) values ('001','M',1)"));
    exec(QStringLiteral("insert into cm (dh,mc,flag) values ('002','L',1)"));
    exec(QStringLiteral("insert into cplb (dh,mc,cs,flag) values ('001','上装',1,1)"));
    const QList<QStringList> products = {
        {"A01", "男式长袖衬衫", ""},      {"A02", "女式衬衫", ""},        {"B01", "牛仔裤", "6902000000019"},
        {"C_1", "纯棉T恤100%", ""},       {"CA1", "普通T恤", ""},         {"D01", "O'NEIL夹克", ""},
    };
    for (const QStringList &p : products) {
        exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,tm,flag) values (%1,%2,'001','S01','001',%3,1)")
                 .arg(db::QuotedStr(p[0]), db::QuotedStr(p[1]), p[2].isEmpty() ? QStringLiteral("NULL") : db::QuotedStr(p[2])));
    }
    const QList<QStringList> stock = {
        {"001", "A01", "001", "001", "6901000000011"}, {"001", "A01", "002", "001", "6901000000035"},
        {"001", "A02", "001", "002", "6901000000028"}, {"001", "B01", "001", "001", ""},
        {"002", "A01", "001", "001", "6901000000011"},
    };
    for (const QStringList &r : stock) {
        exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,selflag,selqty,tm) values (%1,%2,%3,%4,5,5,0,0,%5)")
                 .arg(db::QuotedStr(r[0]), db::QuotedStr(r[1]), db::QuotedStr(r[2]), db::QuotedStr(r[3]),
                      r[4].isEmpty() ? QStringLiteral("NULL") : db::QuotedStr(r[4])));
    }
    exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,jc,flag) values ('K001','1','上海衬衫批发行','衬衫行',1)"));
    exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,jc,flag) values ('K002','1','北京服装公司','BJFZ',1)"));
    exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,jc,flag) values ('K003','1','百分百时尚','100%',1)"));
    exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,jc,flag) values ('S01','2','衬衫制造厂','ZZC',1)"));
    exec(QStringLiteral("insert into ygda (dh,mc,ywyflag,czyflag,flag) values ('001','张三',1,0,1)"));
    exec(QStringLiteral("insert into ygda (dh,mc,ywyflag,czyflag,flag) values ('002','李四',1,0,1)"));
    exec(QStringLiteral("insert into ygda (dh,mc,ywyflag,czyflag,flag) values ('003','王五',0,0,1)"));
    // The login read the lookups before these rows existed.
    for (db::DataSet *lookup : DMLookup->dataSets())
        TDMLookup::Reread(lookup);
}

// Key presses of the text's characters (Chinese ones come as text alone, as
// an input method gives them).
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// What a stock row shows: product/size/colour.
QString stockKey(const db::DataSet &rows, int row)
{
    const auto text = [&rows, row](const char *name) {
        return rows.value(row, rows.fieldByName(QLatin1String(name))->index()).toString().trimmed();
    };
    return text("item") + u'/' + text("cmmc") + u'/' + text("ysmc");
}

// One picker as the tests drive it: how it is run, its search box, its rows
// and what a row is called.
struct Picker {
    std::function<void()> run;                       // runs it modally
    std::function<TfrmPicker *(QDialog &)> find;     // the picker in its dialog
    std::function<QLineEdit *(TfrmPicker &)> box;
    std::function<db::DataSet *(TfrmPicker &)> rows;
    std::function<PickFilter *(TfrmPicker &)> filter;
    std::function<QString(const db::DataSet &, int)> key = [](const db::DataSet &rows, int row) {
        return rows.value(row, 0).toString().trimmed();
    };
};

template <typename T>
std::function<TfrmPicker *(QDialog &)> finder()
{
    return [](QDialog &dialog) -> TfrmPicker * { return dialog.findChild<T *>(); };
}

Picker searchDialog(const QString &caption, const QString &sql)
{
    Picker picker;
    picker.run = [caption, sql] {
        QPointer<TfrmPublicSearch> dialog = CreateForm<TfrmPublicSearch>();
        dialog->SetupSearch(caption, sql);
        PickConfirmed = false;
        forms::ShowModalForm(dialog);
    };
    picker.find = finder<TfrmPublicSearch>();
    picker.box = [](TfrmPicker &p) { return p.findChild<QLineEdit *>(QStringLiteral("edtFilter")); };
    picker.rows = [](TfrmPicker &p) { return static_cast<TfrmPublicSearch &>(p).ResultData(); };
    picker.filter = [](TfrmPicker &p) { return static_cast<TfrmPublicSearch &>(p).Search; };
    return picker;
}

Picker pickerNamed(const QString &name)
{
    if (name == QLatin1String("product")) {
        Picker picker;
        picker.run = [] {
            PickConfirmed = false;
            forms::ShowModalForm(CreateForm<Tfrmcpdasel>());
        };
        picker.find = finder<Tfrmcpdasel>();
        picker.box = [](TfrmPicker &p) { return static_cast<Tfrmcpdasel &>(p).edtSearch; };
        picker.rows = [](TfrmPicker &p) { return static_cast<Tfrmcpdasel &>(p).CpdaData; };
        picker.filter = [](TfrmPicker &p) { return static_cast<Tfrmcpdasel &>(p).Search; };
        return picker;
    }
    if (name == QLatin1String("customer"))
        return searchDialog(QStringLiteral("客户资料"), PartnerSearchSql(Partner::Customer));
    if (name == QLatin1String("supplier"))
        return searchDialog(QStringLiteral("厂商资料查询"), PartnerSearchSql(Partner::Supplier));
    if (name == QLatin1String("salesperson"))
        return searchDialog(QStringLiteral("业务员资料"), QStringLiteral("SELECT DH,MC FROM YGDA where ywyflag='1'"));
    if (name == QLatin1String("stock rows")) {
        Picker picker;
        picker.run = [] {
            QPointer<Tfrmcplbsel> dialog = CreateForm<Tfrmcplbsel>();
            dialog->Setup(QStringLiteral("产品库存资料"), CategoryTreeSql(), nullptr, QStringLiteral("001"));
            PickConfirmed = false;
            forms::ShowModalForm(dialog);
        };
        picker.find = finder<Tfrmcplbsel>();
        picker.box = [](TfrmPicker &p) { return static_cast<Tfrmcplbsel &>(p).edtSearch; };
        picker.rows = [](TfrmPicker &p) { return static_cast<Tfrmcplbsel &>(p).CpkcData; };
        picker.filter = [](TfrmPicker &p) { return static_cast<Tfrmcplbsel &>(p).Search; };
        picker.key = stockKey;
        return picker;
    }
    // The sizes and colours of one product, in every warehouse.
    Picker picker;
    picker.run = [] {
        QPointer<Tfrmcpyscm> dialog = CreateForm<Tfrmcpyscm>();
        dialog->Setup(QStringLiteral("产品库存资料"), QStringLiteral("A01"), QString());
        PickConfirmed = false;
        forms::ShowModalForm(dialog);
    };
    picker.find = finder<Tfrmcpyscm>();
    picker.box = [](TfrmPicker &p) { return static_cast<Tfrmcpyscm &>(p).edtSearch; };
    picker.rows = [](TfrmPicker &p) { return static_cast<Tfrmcpyscm &>(p).CpkcData; };
    picker.filter = [](TfrmPicker &p) { return static_cast<Tfrmcpyscm &>(p).Search; };
    picker.key = [](const db::DataSet &rows, int row) {
        const QString warehouse = rows.value(row, rows.fieldByName(QStringLiteral("ckdh"))->index()).toString();
        return QStringLiteral("%1:%2").arg(warehouse.trimmed(), stockKey(rows, row));
    };
    return picker;
}

// Typed text, the rows then listed (by key, in list order), and what Enter
// takes ("" when nothing matches and the picker stays open).
struct Typed {
    QString text;
    QStringList listed;
    QString taken;
};

QList<Typed> inputsFor(const QString &name)
{
    if (name == QLatin1String("product"))
        return {
            {"a0", {"A01", "A02"}, "A01"},                       // a code's start, typed in lower case
            {"a02", {"A02"}, "A02"},
            {"衬衫", {"A01", "A02"}, "A01"},                     // part of a Chinese name
            {"6901000000028", {"A02"}, "A02"},                  // a stock row's barcode
            {"6902", {"B01"}, "B01"},                           // the start of the product's own barcode
            {"100%", {"C_1"}, "C_1"},
            {"_", {"C_1"}, "C_1"},
            {"690%", {}, ""},                                   // no wildcards: no barcode starts so
            {"690_", {}, ""},
            {"O'NE", {"D01"}, "D01"},                           // a quote, in the barcodes' statement too
            {"ZZZ", {}, ""},
        };
    if (name == QLatin1String("customer"))
        return {
            {"k00", {"K001", "K002", "K003"}, "K001"},
            {"衬衫", {"K001"}, "K001"},                          // the supplier S01 is no customer
            {"bjfz", {"K002"}, "K002"},                         // the short name, any case
            {"%", {"K003"}, "K003"},
            {"'", {}, ""},
            {"ZZZ", {}, ""},
        };
    if (name == QLatin1String("supplier"))
        return {
            {"zzc", {"S01"}, "S01"},
            {"衬衫", {"S01"}, "S01"},
            {"K001", {}, ""},
        };
    if (name == QLatin1String("salesperson"))
        return {
            {"00", {"001", "002"}, "001"},
            {"002", {"002"}, "002"},
            {"李", {"002"}, "002"},
            {"王五", {}, ""},                                    // not a salesperson
        };
    if (name == QLatin1String("stock rows"))
        return {
            {"衬衫", {"A01/M/黑色", "A01/L/黑色", "A02/M/白色"}, "A01/M/黑色"},
            {"6901000000028", {"A02/M/白色"}, "A02/M/白色"},
            {"白色", {"A02/M/白色"}, "A02/M/白色"},
            {"b01", {"B01/M/黑色"}, "B01/M/黑色"},
            {"_", {}, ""},
            {"ZZZ", {}, ""},
        };
    return {
        {"6901000000011", {"001:A01/M/黑色", "002:A01/M/黑色"}, "001:A01/M/黑色"},
        {"L", {"001:A01/L/黑色"}, "001:A01/L/黑色"},
        {"%", {}, ""},
    };
}

} // namespace

class TestPickers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typingFiltersAndEnterTakesTheFirst_data();
    void typingFiltersAndEnterTakesTheFirst();
    void keysOfTheSearchBox_data() { test::addBackendRows(); }
    void keysOfTheSearchBox();
    void likePattern();
};

void TestPickers::typingFiltersAndEnterTakesTheFirst_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("picker");
    for (const QString &backend : test::testBackends()) {
        for (const char *picker : {"product", "customer", "supplier", "salesperson", "stock rows", "sizes and colours"})
            QTest::newRow(qPrintable(backend + u' ' + QLatin1String(picker))) << backend << QString::fromLatin1(picker);
    }
}

void TestPickers::typingFiltersAndEnterTakesTheFirst()
{
    QFETCH(QString, backend);
    QFETCH(QString, picker);
    AppFixture app(backend);
    seed();
    const Picker subject = pickerNamed(picker);

    for (const Typed &typed : inputsFor(picker)) {
        const QByteArray context = picker.toUtf8() + " typed " + typed.text.toUtf8();
        bool stayedOpen = false;
        app.messages().onModal([&](QDialog &dialog) {
            TfrmPicker *form = subject.find(dialog);
            QVERIFY2(form, context);
            db::DataSet *rows = subject.rows(*form);
            QVERIFY2(rows->isActive() && rows->recordCount() > 0, context);
            QLineEdit *box = subject.box(*form);
            QVERIFY2(box, context);
            typeText(box, typed.text);
            // The barcodes are asked for once typing pauses.
            QTRY_VERIFY2(!subject.filter(*form)->isPending(), context);
            QStringList listed;
            for (int row = 0; row < rows->recordCount(); ++row)
                listed << subject.key(*rows, row);
            QVERIFY2(listed == typed.listed, QByteArray(context + ": " + listed.join(u',').toUtf8()).constData());
            QTest::keyClick(box, Qt::Key_Return);
            stayedOpen = dialog.isVisible();
        });
        subject.run();
        QVERIFY2(app.messages().pendingDrivers() == 0, context);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(stayedOpen == typed.taken.isEmpty(), context);
        if (typed.taken.isEmpty()) {
            QVERIFY2(!PickConfirmed, context); // closed by the driver, not confirmed
            continue;
        }
        QVERIFY2(PickConfirmed && PickResult && PickResult->recordCount() > 0, context);
        QCOMPARE(subject.key(*PickResult, PickResult->currentRow()), typed.taken);
        if (picker == QLatin1String("stock rows") || picker == QLatin1String("sizes and colours")) {
            // The row found is the one ticked, one of it.
            QCOMPARE(PickResult->recordCount(), 1);
            QCOMPARE(PickResult->fieldByName(QStringLiteral("selqty"))->asDecimal().toString(), QStringLiteral("1"));
        }
        AppFixture::processEvents();
    }
}

// Down moves from the search box into the list; Escape closes the picker
// unconfirmed; ticked rows are handed back even when the search hides them.
void TestPickers::keysOfTheSearchBox()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();

    app.messages().onModal([](QDialog &dialog) {
        auto *picker = dialog.findChild<Tfrmcpdasel *>();
        QVERIFY(picker);
        QCOMPARE(dialog.focusWidget(), picker->edtSearch); // ready for typing
        typeText(picker->edtSearch, QStringLiteral("衬衫"));
        QTest::keyClick(picker->edtSearch, Qt::Key_Down);
        QCOMPARE(dialog.focusWidget(), picker->DBGrid1);
        QTest::keyClick(picker->edtSearch, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    });
    PickConfirmed = true;
    forms::ShowModalForm(CreateForm<Tfrmcpdasel>());
    QCOMPARE(app.messages().pendingDrivers(), 0);
    QVERIFY(!PickConfirmed);
    AppFixture::processEvents();

    app.messages().onModal([](QDialog &dialog) {
        auto *picker = dialog.findChild<Tfrmcplbsel *>();
        QVERIFY(picker);
        typeText(picker->edtSearch, QStringLiteral("白色"));
        TakeStockRow(*picker->CpkcData, true); // ticks A02/M/白色
        picker->edtSearch->clear();
        typeText(picker->edtSearch, QStringLiteral("B01"));
        QTest::keyClick(picker->edtSearch, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
    });
    QPointer<Tfrmcplbsel> picker = CreateForm<Tfrmcplbsel>();
    picker->Setup(QStringLiteral("产品库存资料"), CategoryTreeSql(), nullptr, QStringLiteral("001"));
    forms::ShowModalForm(picker);
    QVERIFY(PickConfirmed);
    QStringList taken;
    for (int row = 0; row < PickResult->recordCount(); ++row)
        taken << stockKey(*PickResult, row);
    QCOMPARE(taken, (QStringList{"A02/M/白色", "B01/M/黑色"}));
}

void TestPickers::likePattern()
{
    QCOMPARE(LikePattern(QStringLiteral("6901"), true), QStringLiteral("6901%"));
    QCOMPARE(LikePattern(QStringLiteral("10%_a!"), true), QStringLiteral("10!%!_a!!%"));
    QCOMPARE(LikePattern(QStringLiteral("衬衫"), false), QStringLiteral("%衬衫%"));
}

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
