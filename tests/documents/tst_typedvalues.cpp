// Values a clerk types into the number cells of every document window and
// the number boxes of the master-data windows: what each is refused with,
// what is taken, and that nothing typed ends the program, shows an English
// text or stores something other than what the window showed. Also the
// amounts a quantity or price feeds, and values beyond a column that reach
// the save on either backend.
#include "common/dbhelpers.h"
#include "framework/udmlookup.h"
#include "framework/ufrmordmulite.h"
#include "masterdata/ufrmcpdawh.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::count;
using vestra::test::exec;

namespace {

// Warehouses 01 and 02, customer K001, supplier S001; P200 (category 上装,
// size S, colour 红, retail 200 at 80 %, cost 100) in stock in both warehouses.
void addShop()
{
    exec("insert into ck (dh,mc,flag) values ('01','总仓',1)");
    exec("insert into ck (dh,mc,flag) values ('02','门店',1)");
    exec("insert into cm (dh,mc,flag) values ('Z01','S',1)");
    exec("insert into ys (dh,mc,flag) values ('C01','红',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('K001','1','客户乙',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S001','2','供应商甲',1)");
    exec("insert into cplb (dh,mc,cs,flag) values ('001','上装',1,1)");
    exec("insert into cpda (item,pm,dwdh,cplb,cbj,lsj,zk,zdsj,gysdh,flag) "
         "values ('P200','羊毛衫','001','001',100,200,80,1,'S001',1)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('01','P200','Z01','C01',5,5,'6900200')");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('02','P200','Z01','C01',5,5,'6900201')");
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
}

struct DocumentKind {
    const char *form;
    const char *lineTable;
    QStringList header;
};

const QList<DocumentKind> &documentKinds()
{
    static const QList<DocumentKind> kinds{
        {"frmxsd", "xsdcb", {"ckdh=01", "khcsdh=K001"}},
        {"frmrkd", "rkdcb", {"ckdh=01", "khcsdh=S001"}},
        {"frmdbd", "dbdcb", {"ckdh1=01", "ckdh2=02"}},
        {"frmKCPDD", "pdzbcb", {"ckdh=01"}},
        {"frmKCTZD", "pdtzcb", {"ckdh=01"}},
    };
    return kinds;
}

TfrmOrdMulite *startDocument(AppFixture &app, const DocumentKind &kind)
{
    auto *window = qobject_cast<TfrmOrdMulite *>(app.openForm(QString::fromLatin1(kind.form)));
    if (!window || !AppFixture::clickButton(window, QStringLiteral("BtnAppend")))
        return nullptr;
    for (const QString &pair : kind.header)
        window->MastData->fieldByName(pair.section(u'=', 0, 0))->setAsString(pair.section(u'=', 1));
    return window;
}

// A line of P200 S/红 with every number cell at 7, left in editing.
void startLine(TfrmOrdMulite *window)
{
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    db::DataSet &lines = *window->Detaildata;
    lines.fieldByName(QStringLiteral("item"))->setAsString(QStringLiteral("P200"));
    lines.fieldByName(QStringLiteral("cmdh"))->setAsString(QStringLiteral("Z01"));
    lines.fieldByName(QStringLiteral("ysdh"))->setAsString(QStringLiteral("C01"));
}

// The visible cells a clerk can type a number into.
QStringList numberCells(widgets::DBGrid *grid)
{
    QStringList names;
    for (widgets::DBGridColumn *column : grid->columns()) {
        const db::Field *field = column->field();
        if (field && column->isVisible() && !column->isReadOnly() && !field->isReadOnly()
            && field->kind() == db::FieldKind::Data
            && (field->type() == db::FieldType::Decimal || field->type() == db::FieldType::Integer))
            names.append(column->fieldName());
    }
    return names;
}

// What an input method hands the widget with focus: the whole text at once,
// full-width characters included.
void commitText(QWidget *editor, const QString &text)
{
    if (text.isEmpty()) {
        QTest::keyClick(editor, Qt::Key_Delete);
        return;
    }
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(editor, &event);
}

// Types into the cell's editor (opened with F2, its text selected) and
// presses Enter, then lets the boxes queued behind the commit come.
bool typeIntoCell(widgets::DBGrid *grid, int row, const QString &fieldName, const QString &text)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, grid->columnByField(fieldName)->index()));
    QTest::keyClick(grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!editor || !grid->isAncestorOf(editor))
        return false;
    editor->selectAll();
    commitText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    for (int i = 0; i < 3; ++i)
        AppFixture::processEvents();
    return true;
}

void typeIntoBox(widgets::DBTextEdit *box, QWidget *elsewhere, const QString &text)
{
    box->setFocus();
    box->selectAll();
    commitText(box, text);
    elsewhere->setFocus(); // leaving the box commits it
    AppFixture::processEvents();
}

enum class Outcome { Taken, Refused, Cleared };

struct Typed {
    const char *name;
    QString text;
    Outcome outcome;
    const char *atTwoPlaces;   // the value taken by a column of two places
    const char *atThreePlaces; // and of three
};

// Each value is typed over a cell or box holding 7.
const QList<Typed> &typedValues()
{
    static const QList<Typed> values{
        {"full-width digits", QStringLiteral("１２３"), Outcome::Taken, "123", "123"},
        {"full-width point and minus", QStringLiteral("－１２．５"), Outcome::Taken, "-12.5", "-12.5"},
        {"blanks around", QStringLiteral("  8 "), Outcome::Taken, "8", "8"},
        {"minus zero", QStringLiteral("-0"), Outcome::Taken, "0", "0"},
        {"more places than kept", QStringLiteral("2.1255"), Outcome::Taken, "2.13", "2.126"},
        {"negative", QStringLiteral("-3"), Outcome::Taken, "-3", "-3"},
        {"one beyond decimal(12,2)", QStringLiteral("10000000000"), Outcome::Refused, nullptr, nullptr},
        {"eleven digits", QStringLiteral("99999999999"), Outcome::Refused, nullptr, nullptr},
        {"fourteen digits", QStringLiteral("90000000000000"), Outcome::Refused, nullptr, nullptr},
        {"beyond any number", QStringLiteral("99999999999999999999999999"), Outcome::Refused, nullptr, nullptr},
        {"exponent", QStringLiteral("1e308"), Outcome::Refused, nullptr, nullptr},
        {"text", QStringLiteral("abc"), Outcome::Refused, nullptr, nullptr},
        {"digits and text", QStringLiteral("12件"), Outcome::Refused, nullptr, nullptr},
        {"empty", QString(), Outcome::Cleared, nullptr, nullptr},
    };
    return values;
}

// English words in a shown text, the typed value left out.
QString englishIn(const QString &shown, const QString &typed)
{
    QString text = shown;
    if (!typed.trimmed().isEmpty())
        text.remove(typed.trimmed());
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    const QRegularExpressionMatch match = word.match(text);
    return match.hasMatch() ? match.captured() : QString();
}

QString valueText(const db::Field &field)
{
    return field.isNull() ? QStringLiteral("NULL") : field.asDecimal().toString();
}

QString expectedText(const Typed &typed, const db::Field &field, const QString &old)
{
    switch (typed.outcome) {
    case Outcome::Taken:
        return db::Decimal::parse(QString::fromUtf8(field.scale() == 3 ? typed.atThreePlaces : typed.atTwoPlaces))
            ->toString();
    case Outcome::Refused:
        return old;
    case Outcome::Cleared:
        break;
    }
    return QStringLiteral("NULL");
}

// One value tried on one field: a refusal says so (and only a refusal),
// nothing English is shown, and the field holds what the table says.
void checkTyped(AppFixture &app, const QString &where, const Typed &typed, const db::Field &field, const QString &old,
                QStringList &faults)
{
    const QString label = where + QStringLiteral(" ← ") + QString::fromUtf8(typed.name);
    const QStringList shown = app.messages().texts();
    for (const QString &text : shown)
        if (const QString english = englishIn(text, typed.text); !english.isEmpty())
            faults.append(label + QStringLiteral(": English \"") + english + QStringLiteral("\" in ") + text);
    if (typed.outcome == Outcome::Refused && shown.isEmpty())
        faults.append(label + QStringLiteral(": refused without a word"));
    const QString expected = expectedText(typed, field, old);
    if (valueText(field) != expected)
        faults.append(label + QStringLiteral(": holds ") + valueText(field) + QStringLiteral(", expected ") + expected);
}

} // namespace

class TestTypedValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void documentCells_data();
    void documentCells();
    void productBoxes_data() { test::addBackendRows(); }
    void productBoxes();
    void amountsFedByALine_data();
    void amountsFedByALine();
    void valuesBeyondTheColumnAtTheSave_data() { test::addBackendRows(); }
    void valuesBeyondTheColumnAtTheSave();
    void textStoredAsTyped_data() { test::addBackendRows(); }
    void textStoredAsTyped();
};

void TestTypedValues::documentCells_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("kind");
    for (const QString &backend : test::testBackends())
        for (qsizetype i = 0; i < documentKinds().size(); ++i)
            QTest::addRow("%s: %s", qPrintable(backend), documentKinds()[i].form) << backend << int(i);
}

// Every value of the table typed into every number cell of a document's
// line, then a value taken and the document saved: the stored line holds
// what the cell showed.
void TestTypedValues::documentCells()
{
    QFETCH(QString, backend);
    QFETCH(int, kind);
    AppFixture app(backend);
    addShop();
    TfrmOrdMulite *window = startDocument(app, documentKinds()[kind]);
    QVERIFY(window);
    startLine(window);
    widgets::DBGrid *grid = window->DetailGridDBTableView1;
    db::DataSet &lines = *window->Detaildata;
    const QStringList cells = numberCells(grid);
    QVERIFY2(!cells.isEmpty(), "the line has number cells");

    QStringList faults;
    int tried = 0;
    for (const QString &cell : cells) {
        for (const Typed &typed : typedValues()) {
            if (!lines.isEditing())
                lines.edit();
            lines.fieldByName(cell)->setAsString(QStringLiteral("7"));
            app.messages().clear();
            const QString where = QString::fromLatin1(documentKinds()[kind].form) + u'.' + cell;
            if (!typeIntoCell(grid, lines.currentRow(), cell, typed.text)) {
                faults.append(where + QStringLiteral(": no editor"));
                continue;
            }
            QVERIFY2(window->isVisible() && window->MastData->isEditing(), qPrintable(where));
            checkTyped(app, where, typed, *lines.fieldByName(cell), QStringLiteral("7"), faults);
            ++tried;
        }
        if (!lines.isEditing())
            lines.edit();
        lines.fieldByName(cell)->setAsString(QStringLiteral("7"));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QVERIFY(tried >= typedValues().size());

    // The quantity typed in full width is what the saved line holds.
    const QString quantity = cells.contains(QStringLiteral("sl")) ? QStringLiteral("sl") : cells.constFirst();
    if (!lines.isEditing())
        lines.edit();
    lines.fieldByName(quantity)->setAsString(QStringLiteral("1"));
    QVERIFY(typeIntoCell(grid, lines.currentRow(), quantity, QStringLiteral("１２．５")));
    app.messages().clear();
    // A sale of 12.5 where 5 are in stock, at 7 below the cost, asks about
    // both; the answer is to save.
    const bool sale = qstrcmp(documentKinds()[kind].form, "frmxsd") == 0;
    if (sale)
        app.messages().answer(forms::Answer::Yes).answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QStringList texts = app.messages().texts();
    if (sale) {
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts.takeFirst().startsWith(QStringLiteral("下列货品的库存不足")));
        QVERIFY(texts.takeFirst().startsWith(QStringLiteral("下列货品的销售单价低于成本价")));
    }
    QVERIFY2(texts.isEmpty(), qPrintable(texts.join(u'|')));
    const QString lineTable = QString::fromLatin1(documentKinds()[kind].lineTable);
    QCOMPARE(count(QStringLiteral("select count(*) from %1 where %2 = 12.5").arg(lineTable, quantity)), 1);
}

// The price boxes of the product archive: the same values, and a product
// saved with a full-width price.
void TestTypedValues::productBoxes()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    auto *form = qobject_cast<Tfrmcpdawh *>(app.openForm(QStringLiteral("frmcpdawh")));
    QVERIFY(form);
    QVERIFY(form->MastData->locate(QStringLiteral("item"), QStringLiteral("P200")));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnEdit")));
    QStringList faults;
    int tried = 0;
    for (widgets::DBTextEdit *box : form->findChildren<widgets::DBTextEdit *>()) {
        db::Field *field = box->boundField();
        if (!box->isVisible() || box->isReadOnly() || !field
            || (field->type() != db::FieldType::Decimal && field->type() != db::FieldType::Integer))
            continue;
        for (const Typed &typed : typedValues()) {
            field->setAsString(QStringLiteral("7"));
            app.messages().clear();
            typeIntoBox(box, form->edtpm, typed.text);
            checkTyped(app, QStringLiteral("frmcpdawh.") + field->name(), typed, *field, QStringLiteral("7"), faults);
            QCOMPARE(box->text().isEmpty(), field->isNull()); // the box shows what the field holds
            ++tried;
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QVERIFY(tried >= 3 * typedValues().size());

    form->MastData->fieldByName(QStringLiteral("zk"))->setAsString(QStringLiteral("80"));
    form->MastData->fieldByName(QStringLiteral("zdsj"))->setAsString(QStringLiteral("1"));
    typeIntoBox(form->edtlsj, form->edtpm, QStringLiteral("１９９．５"));
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QVERIFY2(app.messages().texts().isEmpty(), qPrintable(app.messages().texts().join(u'|')));
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item='P200' and lsj = 199.5")), 1);
}

void TestTypedValues::amountsFedByALine_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    // The sale's price is 160 and the receipt's 100 (the product's), each
    // line's quantity 1.
    QTest::newRow("sale: the quantity of the crash") << "frmxsd" << "sl" << "90000000000000" << false;
    QTest::newRow("sale: quantity × price beyond the amount") << "frmxsd" << "sl" << "100000000" << false;
    QTest::newRow("sale: quantity × price just inside") << "frmxsd" << "sl" << "62499999" << true;
    QTest::newRow("sale: the largest price") << "frmxsd" << "dj" << "9999999999" << true;
    QTest::newRow("receipt: quantity × price beyond the amount") << "frmrkd" << "sl" << "100000000" << false;
    QTest::newRow("receipt: the largest amount") << "frmrkd" << "je" << "9999999999.99" << true;
    QTest::newRow("transfer: quantity × price beyond the amount") << "frmdbd" << "sl" << "100000000" << false;
    QTest::newRow("adjustment: quantity × cost beyond the amount") << "frmKCTZD" << "sl" << "100000000" << false;
}

// A quantity or price whose amount would not fit the amount's column is
// refused as it is typed: the line keeps its quantity, price and amount,
// and the box says which amount and what it allows.
void TestTypedValues::amountsFedByALine()
{
    QFETCH(QString, form);
    QFETCH(QString, cell);
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    AppFixture app(QStringLiteral("sqlite"));
    addShop();
    const auto kind = std::find_if(documentKinds().begin(), documentKinds().end(),
                                   [&](const DocumentKind &k) { return form == QLatin1String(k.form); });
    TfrmOrdMulite *window = startDocument(app, *kind);
    QVERIFY(window);
    startLine(window);
    db::DataSet &lines = *window->Detaildata;
    lines.fieldByName(QStringLiteral("sl"))->setAsString(QStringLiteral("1"));
    const auto snapshot = [&lines] {
        QStringList values;
        for (const char *name : {"sl", "dj", "cbj", "je", "zk"})
            if (const db::Field *field = lines.findField(QLatin1String(name)))
                values.append(QLatin1String(name) + u'=' + valueText(*field));
        return values;
    };
    const QStringList before = snapshot();
    app.messages().clear();
    QVERIFY(typeIntoCell(window->DetailGridDBTableView1, lines.currentRow(), cell, typed));
    QVERIFY(window->isVisible() && window->MastData->isEditing());
    const QStringList shown = app.messages().texts();
    for (const QString &text : shown)
        QVERIFY2(englishIn(text, typed).isEmpty(), qPrintable(text));
    if (taken) {
        QCOMPARE(lines.fieldByName(cell)->asDecimal(), *db::Decimal::parse(typed));
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u'\n')));
        return;
    }
    QCOMPARE(snapshot(), before);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.constFirst().contains(QStringLiteral("9,999,999,999.99")), qPrintable(shown.constFirst()));
}

// A value beyond its column that reaches the database (written by a dataset
// that does not know the column's range) is refused by both backends alike:
// one Chinese sentence, the server's English kept out of it, nothing stored.
void TestTypedValues::valuesBeyondTheColumnAtTheSave()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    struct Case {
        const char *name, *column, *value;
        db::ErrorCategory category;
    };
    const Case cases[] = {
        {"quantity of eleven digits", "sl", "99999999999", db::ErrorCategory::ValueOutOfRange},
        {"amount rounding up beyond its column", "je", "9999999999.996", db::ErrorCategory::ValueOutOfRange},
        {"negative beyond its column", "sl", "-10000000000", db::ErrorCategory::ValueOutOfRange},
        {"code longer than its column", "item", "P200-AND-MORE-THAN-TWENTY", db::ErrorCategory::ValueTooLong},
        {"remark of 10,000 characters", "bz", nullptr, db::ErrorCategory::ValueTooLong},
    };
    for (const Case &c : cases) {
        auto lines = std::make_unique<db::DataSet>(&app.connection());
        lines->setSql(QStringLiteral("select * from xsdcb where 1=0"));
        lines->open();
        lines->append();
        lines->fieldByName(QStringLiteral("xsdh"))->setAsString(QStringLiteral("202601010001"));
        lines->fieldByName(QStringLiteral("xh"))->setAsInteger(1);
        lines->fieldByName(QStringLiteral("item"))->setAsString(QStringLiteral("P200"));
        db::Field *field = lines->fieldByName(QLatin1String(c.column));
        field->setRange(std::nullopt, -1); // as a dataset that knows nothing of the column
        field->setSize(0);
        field->setAsString(c.value ? QString::fromLatin1(c.value) : QString(10000, u'字'));
        try {
            lines->post();
            QFAIL(qPrintable(QStringLiteral("%1: stored").arg(QLatin1String(c.name))));
        } catch (const db::DatabaseError &e) {
            QVERIFY2(e.category() == c.category, qPrintable(QLatin1String(c.name) + u' ' + e.message()));
            QVERIFY2(englishIn(e.message(), {}).isEmpty(), qPrintable(e.message()));
        }
        QCOMPARE(count(QStringLiteral("select count(*) from xsdcb")), 0);
    }
    // A value at the limit is stored, rounded as the column keeps it.
    exec("insert into xsdcb (xsdh,xh,item,sl,je) values ('202601010001',1,'P200',9999999999.99,9999999999.994)");
    QCOMPARE(count(QStringLiteral("select count(*) from xsdcb where sl = 9999999999.99 and je = 9999999999.99")), 1);
}

// Texts typed into the product's name box and a receipt line's remark
// cell, each saved: what fits is stored exactly as typed;
// what is too long is refused with the field and its length, the old text
// kept and nothing cut.
void TestTypedValues::textStoredAsTyped()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    struct Text {
        const char *name;
        QString text;
        int fitsUpTo; // the longest column that refuses it; 0: every column takes it
    };
    const QList<Text> texts{
        {"quotes", QStringLiteral("O'Neil \"双\" 衬衫''"), 0},
        {"percent and underscore", QStringLiteral("100%棉_%"), 0},
        {"comment dashes", QStringLiteral("a -- b"), 0},
        {"statement after a semicolon", QStringLiteral("x'; delete from cpda; --"), 0},
        {"backslashes", QStringLiteral("C:\\衣\\n\\'"), 0},
        {"emoji", QStringLiteral("😀衬衫👕"), 0},
        {"sixty characters", QString(60, u'衣'), 0},
        {"sixty emoji", QString::fromUtf8("👕").repeated(60), 0},
        {"sixty-one characters", QString(61, u'衣'), 60},
        {"10,000 characters", QString(10000, u'衣'), 200},
    };
    QStringList faults;
    const auto checkShown = [&](const QString &where, const Text &t, const QString &stored, const QString &before,
                                int length) {
        const QStringList shown = app.messages().texts();
        for (const QString &text : shown)
            if (const QString english = englishIn(text, t.text); !english.isEmpty())
                faults.append(where + QStringLiteral(": English ") + english);
        const bool refused = length <= t.fitsUpTo;
        if (refused && (shown.size() != 1 || !shown.constFirst().contains(QString::number(length))))
            faults.append(where + QStringLiteral(": refused without its length: ") + shown.join(u'|'));
        if (!refused && !shown.isEmpty())
            faults.append(where + QStringLiteral(": ") + shown.join(u'|'));
        const QString expected = refused ? before : t.text;
        if (stored != expected)
            faults.append(where + QStringLiteral(": stored %1 characters, expected %2").arg(stored.size()).arg(expected.size()));
    };

    auto *products = qobject_cast<Tfrmcpdawh *>(app.openForm(QStringLiteral("frmcpdawh")));
    QVERIFY(products);
    QVERIFY(products->MastData->locate(QStringLiteral("item"), QStringLiteral("P200")));
    for (const Text &t : texts) {
        const QString before = products->MastData->fieldByName(QStringLiteral("pm"))->asString();
        QVERIFY(AppFixture::clickButton(products, QStringLiteral("BtnEdit")));
        app.messages().clear();
        typeIntoBox(products->edtpm, products->edtlsj, t.text);
        QCOMPARE(products->edtpm->text(), products->MastData->fieldByName(QStringLiteral("pm"))->asString());
        QVERIFY(AppFixture::clickButton(products, QStringLiteral("BtnSave")));
        checkShown(QStringLiteral("cpda.pm ← ") + QLatin1String(t.name), t,
                   test::queryText(QStringLiteral("select pm from cpda where item='P200'")), before, 60);
    }
    // A code longer than its column.
    QVERIFY(AppFixture::clickButton(products, QStringLiteral("BtnEdit")));
    app.messages().clear();
    typeIntoBox(products->edtitem, products->edtlsj, QStringLiteral("P200-LONGER-THAN-TWENTY"));
    QCOMPARE(products->MastData->fieldByName(QStringLiteral("item"))->asString(), QStringLiteral("P200"));
    QCOMPARE(app.messages().texts().size(), 1);
    QVERIFY2(app.messages().texts().constFirst().contains(QStringLiteral("20")), qPrintable(app.messages().texts().join(u'|')));
    products->close();
    AppFixture::processEvents();

    for (const Text &t : texts) {
        TfrmOrdMulite *receipt = startDocument(app, documentKinds()[1]); // a receipt: stock never runs out
        QVERIFY2(receipt, qPrintable(faults.join(u'\n') + app.messages().texts().join(u'|')));
        startLine(receipt);
        receipt->Detaildata->fieldByName(QStringLiteral("sl"))->setAsString(QStringLiteral("1"));
        app.messages().clear();
        const int row = receipt->Detaildata->currentRow();
        QVERIFY(typeIntoCell(receipt->DetailGridDBTableView1, row, QStringLiteral("bz"), t.text));
        // Enter in the last cell walks on to a new line: the typed line is the one before.
        const int bz = receipt->Detaildata->fieldByName(QStringLiteral("bz"))->index();
        QCOMPARE(receipt->Detaildata->value(row, bz).toString(), t.fitsUpTo >= 200 ? QString() : t.text);
        const QString number = receipt->MastData->fieldByName(QStringLiteral("rkdh"))->asString();
        QVERIFY(AppFixture::clickButton(receipt, QStringLiteral("BtnSave")));
        checkShown(QStringLiteral("rkdcb.bz ← ") + QLatin1String(t.name), t,
                   test::queryText(QStringLiteral("select bz from rkdcb where rkdh='%1'").arg(number)), QString(), 200);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

QTEST_MAIN(TestTypedValues)
#include "tst_typedvalues.moc"
