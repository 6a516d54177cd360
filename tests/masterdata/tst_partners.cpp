// The customer, supplier, employee and company windows, opened through the
// dispatcher as the menu does, on every backend: partner codes per kind, the
// name and short name, the in-use checks; operators' rights copied from the
// group, removed with the operator box or the employee, and saved in one
// transaction with the employee; passwords encoded exactly once; the company
// window's fixed labels and unfiltered rows.
#include "app/ufrmlogin.h"
#include "app/ufrmmain.h"
#include "common/dbhelpers.h"
#include "common/password.h"
#include "common/runtime.h"
#include "common/userright.h"
#include "framework/ufrmpublicsearch.h"
#include "masterdata/ufrmgsda.h"
#include "masterdata/ufrmpartner.h"
#include "masterdata/ufrmygda.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/settings/settings.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QAction>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;
using vestra::test::queryText;
using vestra::test::count;

namespace {

// A bit column of the first row (NULL reads as false).
bool bitOf(const QString &statement)
{
    const auto rows = OpenSql(statement);
    return !rows->isEmpty() && rows->field(0)->asBool();
}

template <typename T>
T *openWindow(AppFixture &app, const QString &formNo)
{
    auto *window = qobject_cast<T *>(app.openForm(formNo));
    AppFixture::processEvents();
    return window;
}

// Replaces the editor's text as typed: letters key by key, Chinese as an
// input method commits it. Return ends the entry.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Backspace);
    } else if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        QTest::keyClicks(edit, text);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
    }
    QTest::keyClick(edit, Qt::Key_Return);
}

// Works the search dialog: picks the row whose first column is the code and confirms.
forms::MessageScript::ModalDriver chooseInSearch(const QString &code)
{
    return [code](QDialog &dialog) {
        auto *search = dialog.findChild<TfrmPublicSearch *>();
        QVERIFY(search);
        db::DataSet *rows = search->ResultData();
        QVERIFY2(rows->locate(rows->field(0)->name(), code), qPrintable(code));
        search->BtnOKClick();
    };
}

// The rights rows the number holds, as "formno:flag:bits" in form order.
QStringList rightsOf(const QString &holder)
{
    QStringList rows;
    const auto data = OpenSql(QStringLiteral("select formno,flag,ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,"
                                             "pcheck,pother1,pother2,pother3 from yhqxb where groupno=%1 order by formno")
                                  .arg(db::QuotedStr(holder)));
    for (data->first(); !data->eof(); data->next()) {
        QString bits;
        for (int i = 2; i < data->fieldCount(); ++i)
            bits += data->field(i)->isNull() ? QStringLiteral("-") : QString::number(data->field(i)->asInteger());
        rows << data->field(0)->asString().toLower() + QLatin1Char(':') + data->field(1)->asString().trimmed()
                    + QLatin1Char(':') + bits;
    }
    return rows;
}

// The group's rows as its members' user rows would read.
QStringList rightsAsUserRows(const QString &group)
{
    QStringList rows;
    for (const QString &row : rightsOf(group)) {
        QStringList parts = row.split(QLatin1Char(':'));
        if (parts.at(1) != QLatin1String("1"))
            continue;
        parts[1] = QStringLiteral("2");
        rows << parts.join(QLatin1Char(':'));
    }
    return rows;
}

// Makes the database refuse every insert or update of an employee row, as a
// server would refuse a row for a reason of its own.
void refuseEmployeeWrites(db::Connection &connection)
{
    if (connection.backend() == db::Backend::SQLite) {
        connection.execNative(QStringLiteral(
            "create trigger refuse_ygda_insert before insert on ygda begin select raise(abort, 'ygda refused'); end"));
        connection.execNative(QStringLiteral(
            "create trigger refuse_ygda_update before update on ygda begin select raise(abort, 'ygda refused'); end"));
    } else {
        connection.execNative(QStringLiteral("create function refuse_ygda() returns trigger language plpgsql as "
                                             "$$ begin raise exception 'ygda refused'; end $$"));
        connection.execNative(QStringLiteral("create trigger refuse_ygda before insert or update on ygda "
                                             "for each row execute function refuse_ygda()"));
    }
}

void acceptEmployeeWrites(db::Connection &connection)
{
    if (connection.backend() == db::Backend::SQLite) {
        connection.execNative(QStringLiteral("drop trigger refuse_ygda_insert"));
        connection.execNative(QStringLiteral("drop trigger refuse_ygda_update"));
    } else {
        connection.execNative(QStringLiteral("drop trigger refuse_ygda on ygda"));
        connection.execNative(QStringLiteral("drop function refuse_ygda()"));
    }
}

// Adds an employee in the window as a user does: code, name, group by its
// picker, password, operator box. An empty group or password is left alone.
void addEmployee(AppFixture &app, Tfrmygda *form, const QString &code, const QString &name, const QString &group,
                 const QString &password, bool isOperator)
{
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAppend")));
    QVERIFY(!form->edtdh->isReadOnly());
    typeInto(form->edtdh, code);
    typeInto(form->edtmc, name);
    if (!group.isEmpty()) {
        app.messages().onModal(chooseInSearch(group));
        form->edtgroupno->buttonAction()->trigger();
        QCOMPARE(app.messages().pendingDrivers(), 0);
    }
    if (!password.isEmpty())
        typeInto(form->edtpassword, password);
    if (isOperator)
        form->chkczyflag->click();
}

bool selectEmployee(Tfrmygda *form, const QString &code)
{
    return form->MastData->locate(QStringLiteral("dh"), code);
}

} // namespace

class TestPartners : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void partnerCodesPerKind_data() { test::addBackendRows(); }
    void partnerCodesPerKind();
    void partnerNamesFillEachOther_data() { test::addBackendRows(); }
    void partnerNamesFillEachOther();
    void partnerInUseByItsDocuments_data() { test::addBackendRows(); }
    void partnerInUseByItsDocuments();
    void searchDoubleClickOpensPartner_data() { test::addBackendRows(); }
    void searchDoubleClickOpensPartner();

    void operatorGetsGroupRightsAndLogsIn_data() { test::addBackendRows(); }
    void operatorGetsGroupRightsAndLogsIn();
    void operatorBoxRemovesOnlyUserRows_data() { test::addBackendRows(); }
    void operatorBoxRemovesOnlyUserRows();
    void employeeRefusalsKeepWhatWasTyped_data() { test::addBackendRows(); }
    void employeeRefusalsKeepWhatWasTyped();
    void failedSaveLeavesNeitherRowNorRights_data() { test::addBackendRows(); }
    void failedSaveLeavesNeitherRowNorRights();
    void employeeDeleteChecksDocumentsThenTakesRights_data() { test::addBackendRows(); }
    void employeeDeleteChecksDocumentsThenTakesRights();

    void companyShowsAllRowsUnderFixedLabels_data() { test::addBackendRows(); }
    void companyShowsAllRowsUnderFixedLabels();

    void designedPlaceWindowsIgnoreStoredBounds();
};


// --- Customers and suppliers ------------------------------------------------------

// A customer typed "a01" is stored as A01; a supplier A01 may stand beside
// it, but a second supplier A01 is refused in the customer wording.
void TestPartners::partnerCodesPerKind()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    exec(QStringLiteral("insert into khcsda (khcsdh, khcsflag, mc, flag) values ('OLD', '1', '停用客户', 0)"));

    auto *customers = openWindow<TfrmPartner>(app, QStringLiteral("frmkhda"));
    QVERIFY(customers);
    QCOMPARE(customers->findChild<QLabel *>(QStringLiteral("lblkhdh"))->text(), QStringLiteral("客户代号"));
    QVERIFY(customers->MastData->locate(QStringLiteral("khdh"), QStringLiteral("OLD"))); // listed though not in use

    QVERIFY(AppFixture::clickButton(customers, QStringLiteral("BtnAppend")));
    QVERIFY(!customers->edtCode->isReadOnly());
    typeInto(customers->edtCode, QStringLiteral("a01"));
    typeInto(customers->editor(QStringLiteral("mc")), QStringLiteral("east trading"));
    typeInto(customers->editor(QStringLiteral("email")), QStringLiteral("sales@east.cn"));
    QVERIFY(AppFixture::clickButton(customers, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    QCOMPARE(queryText(QStringLiteral("select khcsdh from khcsda where khcsflag='1' and mc='EAST TRADING'")),
             QStringLiteral("A01"));
    QCOMPARE(queryText(QStringLiteral("select email from khcsda where khcsdh='A01'")), QStringLiteral("SALES@EAST.CN"));
    QVERIFY(AppFixture::clickButton(customers, QStringLiteral("BtnEdit")));
    QVERIFY(customers->edtCode->isReadOnly());
    QVERIFY(AppFixture::clickButton(customers, QStringLiteral("btnCancel")));

    // The search offers the customers, without the kind column every row
    // shares, and goes to the one chosen.
    app.messages().onModal([](QDialog &dialog) {
        auto *search = dialog.findChild<TfrmPublicSearch *>();
        QVERIFY(search);
        QVERIFY(search->ResultData()->isActive());
        QVERIFY(!search->ResultData()->findField(QStringLiteral("khcsflag")));
        chooseInSearch(QStringLiteral("OLD"))(dialog);
    });
    QVERIFY(AppFixture::clickButton(customers, QStringLiteral("BtnSearch")));
    QCOMPARE(customers->edtCode->text(), QStringLiteral("OLD"));

    auto *suppliers = openWindow<TfrmPartner>(app, QStringLiteral("frmcsda"));
    QVERIFY(suppliers);
    QCOMPARE(suppliers->findChild<QLabel *>(QStringLiteral("lblcsdh"))->text(), QStringLiteral("厂商代号"));
    QVERIFY(!suppliers->MastData->locate(QStringLiteral("csdh"), QStringLiteral("A01")));
    QVERIFY(AppFixture::clickButton(suppliers, QStringLiteral("BtnAppend")));
    typeInto(suppliers->edtCode, QStringLiteral("A01"));
    typeInto(suppliers->editor(QStringLiteral("mc")), QStringLiteral("供应商甲"));
    QVERIFY(AppFixture::clickButton(suppliers, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    QCOMPARE(count(QStringLiteral("select count(*) from khcsda where khcsdh='A01'")), 2);
    QVERIFY(bitOf(QStringLiteral("select flag from khcsda where khcsdh='A01' and khcsflag='2'")));

    // The same supplier code again: refused, and the new row stays as typed.
    QVERIFY(AppFixture::clickButton(suppliers, QStringLiteral("BtnAppend")));
    typeInto(suppliers->edtCode, QStringLiteral("a01"));
    typeInto(suppliers->editor(QStringLiteral("mc")), QStringLiteral("重复"));
    QVERIFY(AppFixture::clickButton(suppliers, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("客户编号己存在，请选择其它编号！")});
    QCOMPARE(app.messages().shown().first().kind, forms::MessageKind::Error);
    QCOMPARE(app.messages().shown().first().caption, QStringLiteral("提示"));
    QCOMPARE(suppliers->MastData->state(), db::DataSetState::Insert);
    QCOMPARE(suppliers->editor(QStringLiteral("mc"))->text(), QStringLiteral("重复"));
    QCOMPARE(suppliers->focusWidget(), suppliers->edtCode);
    QCOMPARE(count(QStringLiteral("select count(*) from khcsda where khcsdh='A01'")), 2);
    QVERIFY(AppFixture::clickButton(suppliers, QStringLiteral("btnCancel")));

    // An empty code, then an empty name, is refused with the row left open for it.
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(suppliers, QStringLiteral("BtnAppend")));
    QVERIFY(AppFixture::clickButton(suppliers, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("客户编号不能为空！")});
    QCOMPARE(suppliers->MastData->state(), db::DataSetState::Insert);
    app.messages().clear();
    typeInto(suppliers->edtCode, QStringLiteral("b02"));
    QVERIFY(AppFixture::clickButton(suppliers, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("客户名称不能为空！")});
    QCOMPARE(app.messages().shown().first().kind, forms::MessageKind::Error);
    QCOMPARE(suppliers->MastData->state(), db::DataSetState::Insert);
    QCOMPARE(suppliers->edtCode->text(), QStringLiteral("B02"));
    typeInto(suppliers->editor(QStringLiteral("mc")), QStringLiteral("乙"));
    QVERIFY(AppFixture::clickButton(suppliers, QStringLiteral("BtnSave")));
    QCOMPARE(suppliers->MastData->state(), db::DataSetState::Browse);
    QCOMPARE(queryText(QStringLiteral("select khcsflag from khcsda where khcsdh='B02'")), QStringLiteral("2"));
}

// While a partner is added, whichever of name and short name is typed fills
// the other when it is empty; modifying a partner copies nothing.
void TestPartners::partnerNamesFillEachOther()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    auto *customers = openWindow<TfrmPartner>(app, QStringLiteral("frmkhda"));
    QVERIFY(customers);
    QLineEdit *name = customers->editor(QStringLiteral("mc"));
    QLineEdit *shortName = customers->editor(QStringLiteral("jc"));

    const struct {
        const char *code;
        QLineEdit *typed;
        QLineEdit *filled;
    } cases[] = {{"C1", name, shortName}, {"C2", shortName, name}};
    for (const auto &item : cases) {
        QVERIFY(AppFixture::clickButton(customers, QStringLiteral("BtnAppend")));
        typeInto(customers->edtCode, QLatin1String(item.code));
        typeInto(item.typed, QStringLiteral("华东商贸"));
        QCOMPARE(item.filled->text(), QStringLiteral("华东商贸"));
        QVERIFY(AppFixture::clickButton(customers, QStringLiteral("BtnSave")));
        QCOMPARE(queryText(QStringLiteral("select mc from khcsda where khcsdh='%1'").arg(QLatin1String(item.code))),
                 QStringLiteral("华东商贸"));
        QCOMPARE(queryText(QStringLiteral("select jc from khcsda where khcsdh='%1'").arg(QLatin1String(item.code))),
                 QStringLiteral("华东商贸"));
    }

    // A name typed over a filled short name leaves it as it was.
    QVERIFY(AppFixture::clickButton(customers, QStringLiteral("BtnAppend")));
    typeInto(customers->edtCode, QStringLiteral("C3"));
    typeInto(shortName, QStringLiteral("华南"));
    typeInto(name, QStringLiteral("华南贸易公司"));
    QCOMPARE(shortName->text(), QStringLiteral("华南"));
    QVERIFY(AppFixture::clickButton(customers, QStringLiteral("btnCancel")));

    QVERIFY(customers->MastData->locate(QStringLiteral("khdh"), QStringLiteral("C1")));
    QVERIFY(AppFixture::clickButton(customers, QStringLiteral("BtnEdit")));
    shortName->selectAll();
    QTest::keyClick(shortName, Qt::Key_Backspace);
    QTest::keyClick(shortName, Qt::Key_Return);
    typeInto(name, QStringLiteral("华东"));
    QVERIFY(shortName->text().isEmpty());
    QVERIFY(AppFixture::clickButton(customers, QStringLiteral("BtnSave")));
    QCOMPARE(queryText(QStringLiteral("select mc from khcsda where khcsdh='C1'")), QStringLiteral("华东"));
    QCOMPARE(queryText(QStringLiteral("select jc from khcsda where khcsdh='C1'")), QString());
}

// Sales stop deleting a customer, goods receipts a supplier; the code alone
// is looked at, so a customer is not held by receipts of its supplier twin.
void TestPartners::partnerInUseByItsDocuments()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    // A receipt (rkdzb) or sale (xsdzb) of partner P1.
    const auto addDocument = [](const QString &table) {
        exec(QStringLiteral("insert into %1 (%2, khcsdh) values ('202401050001', 'P1')")
                 .arg(table, table == QLatin1String("rkdzb") ? QStringLiteral("rkdh") : QStringLiteral("xsdh")));
    };

    const struct {
        const char *formNo;
        const char *codeField;
        QString blocking;
        QString harmless; // names the code, but meant the other kind
        const char *message;
    } cases[] = {
        {"frmkhda", "khdh", QStringLiteral("xsdzb"), QStringLiteral("rkdzb"), "客户编号在销售单中己使用，不能删除！"},
        {"frmcsda", "csdh", QStringLiteral("rkdzb"), QStringLiteral("xsdzb"), "客户编号在入库单中己使用，不能删除！"},
    };
    for (const auto &item : cases) {
        for (const char *table : {"khcsda", "rkdzb", "xsdzb"})
            exec(QStringLiteral("delete from ") + QLatin1String(table));
        for (const char *kind : {"1", "2"})
            exec(QStringLiteral("insert into khcsda (khcsdh, khcsflag, mc, flag) values ('P1', '%1', '伙伴', 1)")
                     .arg(QLatin1String(kind)));
        addDocument(item.blocking);
        addDocument(item.harmless);

        QPointer<TfrmPartner> form = openWindow<TfrmPartner>(app, QLatin1String(item.formNo));
        QVERIFY(form);
        QVERIFY(form->MastData->locate(QLatin1String(item.codeField), QStringLiteral("P1")));
        app.messages().clear();
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
        QCOMPARE(app.messages().texts(), QStringList{QString::fromUtf8(item.message)});
        QCOMPARE(app.messages().shown().first().kind, forms::MessageKind::Error);
        QCOMPARE(app.messages().unansweredQuestions(), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from khcsda where khcsdh='P1'")), 2);

        // Only the other kind's documents left: asked, then deleted.
        exec(QStringLiteral("delete from ") + item.blocking);
        app.messages().clear();
        app.messages().answer(forms::Answer::Yes);
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
        QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("确认删除？")});
        QCOMPARE(count(QStringLiteral("select count(*) from khcsda where khcsdh='P1'")), 1);
        form->closeWindow();
        AppFixture::processEvents();
    }
}

// A double click in a search dialog about suppliers or customers shows that
// partner's window, modally and on that partner.
void TestPartners::searchDoubleClickOpensPartner()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    exec(QStringLiteral("insert into khcsda (khcsdh, khcsflag, mc, flag) values ('S1', '1', '客户乙', 1)"));
    exec(QStringLiteral("insert into khcsda (khcsdh, khcsflag, mc, flag) values ('S1', '2', '厂商甲', 1)"));
    exec(QStringLiteral("insert into khcsda (khcsdh, khcsflag, mc, flag) values ('S2', '2', '厂商丙', 1)"));

    const struct {
        const char *caption;
        const char *statement;
        const char *shown;
    } cases[] = {
        {"厂商资料查询", "select khcsdh as csdh,mc,gj,address,tel,fax from khcsda where khcsflag = 2 ", "frmcsda:厂商甲"},
        {"客户资料查询", "select khcsdh as khdh,mc from khcsda where khcsflag = 1 ", "frmkhda:客户乙"},
    };
    for (const auto &item : cases) {
        QPointer<TfrmPublicSearch> search = CreateForm<TfrmPublicSearch>();
        search->SetupSearch(QString::fromUtf8(item.caption), QLatin1String(item.statement));
        db::DataSet *rows = search->ResultData();
        QVERIFY(rows->locate(rows->field(0)->name(), QStringLiteral("S1")));
        QString shown;
        app.messages().onModal([&shown](QDialog &dialog) {
            auto *partner = dialog.findChild<TfrmPartner *>();
            QVERIFY(partner);
            QVERIFY(!forms::MdiHostOf(partner));
            shown = partner->objectName() + QLatin1Char(':') + partner->MastData->fieldByName(QStringLiteral("mc"))->asString();
            partner->closeWindow();
        });
        search->DBGrid1DblClick();
        QCOMPARE(shown, QString::fromUtf8(item.shown));
        delete search;
        AppFixture::processEvents();
    }
}

// --- Employees ------------------------------------------------------------------

namespace {

// The stored password exactly as the database holds it.
QString storedPassword(const QString &code)
{
    const auto row = OpenSql(QStringLiteral("select password from ygda where dh=") + db::QuotedStr(code));
    return row->isEmpty() ? QString() : row->field(0)->asString();
}

void addGroupRow(const QString &holder, const QString &formNo, const QString &flag, int bits)
{
    exec(QStringLiteral("insert into yhqxb (groupno,formno,ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,pcheck,"
                        "pother1,pother2,pother3,flag) values (%1,%2,1,%3,%3,%3,%3,%3,%3,%3,%3,%3,%3,%4)")
             .arg(db::QuotedStr(holder), db::QuotedStr(formNo), QString::number(bits), db::QuotedStr(flag)));
}

} // namespace

// A new operator of group 0001 gets the group's rights as its own rows, logs
// in with its password, and sees the group's menu, not the administrator's.
// Saving it again without touching the password leaves the password as it is.
void TestPartners::operatorGetsGroupRightsAndLogsIn()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    auto *form = openWindow<Tfrmygda>(app, QStringLiteral("frmygda"));
    QVERIFY(form);
    QCOMPARE(form->lbldh->text(), QStringLiteral("员工编号"));
    QCOMPARE(form->chkczyflag->text(), QStringLiteral("操作员标识"));
    QVERIFY(!form->edtgroupno->buttonAction()->isEnabled());

    addEmployee(app, form, QStringLiteral("E01"), QStringLiteral("zhang"), QStringLiteral("0001"), QStringLiteral("Secret9"), true);
    QVERIFY(form->edtgroupno->isReadOnly()); // filled by the picker only
    QCOMPARE(form->edtgroupno->text(), QStringLiteral("0001"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    QCOMPARE(form->MastData->state(), db::DataSetState::Browse);
    QCOMPARE(queryText(QStringLiteral("select mc from ygda where dh='E01'")), QStringLiteral("ZHANG"));
    QCOMPARE(VerifyPassword(QStringLiteral("Secret9"), storedPassword(QStringLiteral("E01"))), db::PasswordCheck::Ok);
    const QStringList groupRights = rightsAsUserRows(QStringLiteral("0001"));
    QVERIFY(groupRights.size() > 50);

    // The list shows that a password is set, never what is stored.
    const QAbstractItemModel *list = form->cxGrid1DBTableView1->model();
    bool starsShown = false;
    for (int row = 0; row < list->rowCount(); ++row) {
        for (int column = 0; column < list->columnCount(); ++column) {
            const QModelIndex cell = list->index(row, column);
            for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::AccessibleTextRole), int(Qt::ToolTipRole)})
                QVERIFY(!cell.data(role).toString().contains(storedPassword(QStringLiteral("E01")).left(20)));
            starsShown = starsShown || cell.data().toString() == QStringLiteral("******");
        }
    }
    QVERIFY(starsShown);
    QVERIFY(list->headerData(4, Qt::Horizontal).toString() == QStringLiteral("密码"));
    QCOMPARE(rightsOf(QStringLiteral("E01")), groupRights);

    Tfrmlogin login;
    login.edtuserno->setText(QStringLiteral("E01"));
    login.edtPassword->setText(QStringLiteral("Secret9"));
    login.btnconfirm->click();
    QVERIFY(ConnectedOK);
    QCOMPARE(CurrentUserNo, QStringLiteral("E01"));
    app.mainWindow().showmenu();
    QVERIFY(app.mainWindow().menuItem(QStringLiteral("frmkhda")));
    QVERIFY(!app.mainWindow().menuItem(QStringLiteral("frmXSFKTJMXHZB"))); // the administrator has it, the group not
    const TUserRight customers(CurrentRightsHolder, QStringLiteral("frmkhda"));
    QVERIFY(customers.psearch && customers.pinsert && customers.pdelete && customers.pother1);
    const TUserRight closing(CurrentRightsHolder, QStringLiteral("frmCPYJZ"));
    QVERIFY(!closing.psearch && !closing.pedit);

    // Modified without touching the password: stored byte for byte.
    const QString stored = storedPassword(QStringLiteral("E01"));
    QVERIFY(selectEmployee(form, QStringLiteral("E01")));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnEdit")));
    QVERIFY(form->edtdh->isReadOnly());
    QVERIFY(form->edtgroupno->buttonAction()->isEnabled());
    typeInto(form->edtbz, QStringLiteral("night shift"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    QCOMPARE(queryText(QStringLiteral("select bz from ygda where dh='E01'")), QStringLiteral("NIGHT SHIFT"));
    QCOMPARE(storedPassword(QStringLiteral("E01")), stored);
    QCOMPARE(rightsOf(QStringLiteral("E01")), groupRights);

    // A new password is encoded once.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnEdit")));
    typeInto(form->edtpassword, QStringLiteral("other"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(VerifyPassword(QStringLiteral("other"), storedPassword(QStringLiteral("E01"))), db::PasswordCheck::Ok);
}

// Unticking the operator box removes the employee's user rows and nothing
// held by a group of the same number; ticking it again copies the rights of
// the group the employee is in by then.
void TestPartners::operatorBoxRemovesOnlyUserRows()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    exec(QStringLiteral("insert into groupinfo (groupno, groupname) values ('0009', '收银组')"));
    exec(QStringLiteral("insert into groupinfo (groupno, groupname) values ('0002', '店员组')"));
    addGroupRow(QStringLiteral("0009"), QStringLiteral("frmxsd"), QStringLiteral("1"), 0);
    addGroupRow(QStringLiteral("0002"), QStringLiteral("frmkhda"), QStringLiteral("1"), 1);
    addGroupRow(QStringLiteral("0002"), QStringLiteral("frmys"), QStringLiteral("1"), 0);
    const QStringList groupOfSameNumber = rightsOf(QStringLiteral("0009"));

    auto *form = openWindow<Tfrmygda>(app, QStringLiteral("frmygda"));
    QVERIFY(form);
    addEmployee(app, form, QStringLiteral("0009"), QStringLiteral("li"), QStringLiteral("0001"), QStringLiteral("pw"), true);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    // Every window of group 0001 but the one the number holds already.
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where groupno='0009' and flag='2'")),
             rightsAsUserRows(QStringLiteral("0001")).size() - 1);

    QVERIFY(selectEmployee(form, QStringLiteral("0009")));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnEdit")));
    form->chkczyflag->click();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    QCOMPARE(rightsOf(QStringLiteral("0009")), groupOfSameNumber);
    QVERIFY(!bitOf(QStringLiteral("select czyflag from ygda where dh='0009'")));

    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnEdit")));
    app.messages().onModal(chooseInSearch(QStringLiteral("0002")));
    form->edtgroupno->buttonAction()->trigger();
    form->chkczyflag->click();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    QStringList expected = groupOfSameNumber + rightsAsUserRows(QStringLiteral("0002"));
    expected.sort();
    QCOMPARE(rightsOf(QStringLiteral("0009")), expected);
    QCOMPARE(app.messages().modalRuns(), QStringList(2, QStringLiteral("部门资料查询")));
}

// Each refusal of the save writes nothing and keeps what was typed: the
// employee stays in editing with the focus on the field to correct, and is
// saved once it is corrected. The group is named as its label reads. An
// employee who is no operator is saved without a password, unasked.
void TestPartners::employeeRefusalsKeepWhatWasTyped()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    auto *form = openWindow<Tfrmygda>(app, QStringLiteral("frmygda"));
    QVERIFY(form);
    const int employees = count(QStringLiteral("select count(*) from ygda"));
    const int rights = count(QStringLiteral("select count(*) from yhqxb"));

    const struct {
        const char *code;
        const char *name;
        const char *group;
        const char *password;
        const char *message;
        forms::MessageKind kind;
        const char *focus; // the editor to correct
    } cases[] = {
        {"E10", "", "0001", "pw", "名称不能为空值！", forms::MessageKind::Information, "edtmc"},
        {"E11", "wu", "", "pw", "用户组不能为空！", forms::MessageKind::Information, "edtgroupno"},
        {"E12", "wu", "0001", "", "密码不能为空!", forms::MessageKind::Information, "edtpassword"},
        {"ADMIN", "wu", "0001", "pw", "员工编号己存在，请选择其它编号！", forms::MessageKind::Error, "edtdh"},
        {"", "wu", "0001", "pw", "员工编号不能为空！", forms::MessageKind::Error, "edtdh"},
    };
    for (const auto &item : cases) {
        app.messages().clear();
        addEmployee(app, form, QLatin1String(item.code), QString::fromUtf8(item.name), QLatin1String(item.group),
                    QLatin1String(item.password), true);
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
        QCOMPARE(app.messages().texts(), QStringList{QString::fromUtf8(item.message)});
        QCOMPARE(app.messages().shown().first().kind, item.kind);
        QCOMPARE(app.messages().shown().first().caption, QStringLiteral("提示"));
        QCOMPARE(form->MastData->state(), db::DataSetState::Insert);
        QCOMPARE(form->edtdh->text(), QLatin1String(item.code));
        QCOMPARE(form->edtmc->text(), QString::fromUtf8(item.name).toUpper());
        QCOMPARE(form->edtgroupno->text(), QLatin1String(item.group));
        QVERIFY(form->chkczyflag->isChecked());
        QVERIFY(form->focusWidget());
        QCOMPARE(form->focusWidget()->objectName(), QLatin1String(item.focus));
        QCOMPARE(count(QStringLiteral("select count(*) from ygda")), employees);
        QCOMPARE(count(QStringLiteral("select count(*) from yhqxb")), rights);
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("btnCancel")));
    }
    QCOMPARE(storedPassword(QStringLiteral("admin")), db::encodePassword(QStringLiteral("admin")));

    // Corrected after the refusal, the same record is saved.
    app.messages().clear();
    addEmployee(app, form, QStringLiteral("E14"), QStringLiteral("sun"), QString(), QStringLiteral("pw"), true);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("用户组不能为空！")});
    app.messages().onModal(chooseInSearch(QStringLiteral("0001")));
    form->edtgroupno->buttonAction()->trigger();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("用户组不能为空！")});
    QCOMPARE(form->MastData->state(), db::DataSetState::Browse);
    QCOMPARE(queryText(QStringLiteral("select mc from ygda where dh='E14'")), QStringLiteral("SUN"));
    QCOMPARE(VerifyPassword(QStringLiteral("pw"), storedPassword(QStringLiteral("E14"))), db::PasswordCheck::Ok);
    QCOMPARE(rightsOf(QStringLiteral("E14")), rightsAsUserRows(QStringLiteral("0001")));

    // Modifying: the name cleared stays cleared for the user to retype.
    app.messages().clear();
    QVERIFY(selectEmployee(form, QStringLiteral("admin")));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnEdit")));
    form->edtmc->selectAll();
    QTest::keyClick(form->edtmc, Qt::Key_Backspace);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("名称不能为空值！")});
    QCOMPARE(form->MastData->state(), db::DataSetState::Edit);
    QCOMPARE(form->edtmc->text(), QString());
    QCOMPARE(queryText(QStringLiteral("select mc from ygda where dh='admin'")), QStringLiteral("超级用户"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("btnCancel")));
    QCOMPARE(form->edtmc->text(), QStringLiteral("超级用户"));

    // A salesperson needs no password: not asked for one, and saved.
    app.messages().clear();
    addEmployee(app, form, QStringLiteral("E13"), QStringLiteral("zhao"), QString(), QString(), false);
    form->chkywyflag->click();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    QCOMPARE(form->MastData->state(), db::DataSetState::Browse);
    QVERIFY(bitOf(QStringLiteral("select ywyflag from ygda where dh='E13'")));
    QVERIFY(storedPassword(QStringLiteral("E13")).isEmpty());
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where groupno='E13'")), 0);
}

// The rights and the employee row are one unit: when the database refuses
// the employee, the rights copied or removed for it are rolled back too, and
// the save tried again encodes the password only once.
void TestPartners::failedSaveLeavesNeitherRowNorRights()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    auto *form = openWindow<Tfrmygda>(app, QStringLiteral("frmygda"));
    QVERIFY(form);
    const QStringList groupRights = rightsAsUserRows(QStringLiteral("0001"));

    refuseEmployeeWrites(app.connection());
    addEmployee(app, form, QStringLiteral("E03"), QStringLiteral("wang"), QStringLiteral("0001"), QStringLiteral("pw3"), true);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().shown().size(), 1);
    QVERIFY2(app.messages().texts().first().contains(QStringLiteral("ygda refused")), qPrintable(app.messages().texts().first()));
    QCOMPARE(form->MastData->state(), db::DataSetState::Insert);
    QCOMPARE(count(QStringLiteral("select count(*) from ygda where dh='E03'")), 0);
    QCOMPARE(rightsOf(QStringLiteral("E03")), QStringList());
    QVERIFY(!app.connection().inTransaction());

    acceptEmployeeWrites(app.connection());
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    QCOMPARE(VerifyPassword(QStringLiteral("pw3"), storedPassword(QStringLiteral("E03"))), db::PasswordCheck::Ok);
    QCOMPARE(rightsOf(QStringLiteral("E03")), groupRights);

    // Unticking the operator, refused: the rights stay with the employee.
    refuseEmployeeWrites(app.connection());
    QVERIFY(selectEmployee(form, QStringLiteral("E03")));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnEdit")));
    form->chkczyflag->click();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(form->MastData->state(), db::DataSetState::Edit);
    QCOMPARE(rightsOf(QStringLiteral("E03")), groupRights);
    QVERIFY(bitOf(QStringLiteral("select czyflag from ygda where dh='E03'")));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("btnCancel")));
    acceptEmployeeWrites(app.connection());
}

// An employee named by a receipt, a sale (as operator or salesperson) or a
// transfer stays, with the first such document in the message; otherwise the
// confirmed delete takes the employee's user rows along, and only those.
void TestPartners::employeeDeleteChecksDocumentsThenTakesRights()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    exec(QStringLiteral("insert into groupinfo (groupno, groupname) values ('0009', '收银组')"));
    exec(QStringLiteral("insert into ygda (dh, mc, groupno, czyflag, ywyflag, flag, checkflag) "
                        "values ('0009', '钱七', '0001', 1, 1, 1, '1')"));
    addGroupRow(QStringLiteral("0009"), QStringLiteral("frmxsd"), QStringLiteral("1"), 1);
    addGroupRow(QStringLiteral("0009"), QStringLiteral("frmkhda"), QStringLiteral("2"), 1);
    addGroupRow(QStringLiteral("0009"), QStringLiteral("frmys"), QStringLiteral("2"), 0);
    const QStringList rightsBefore = rightsOf(QStringLiteral("0009"));

    auto *form = openWindow<Tfrmygda>(app, QStringLiteral("frmygda"));
    QVERIFY(form);
    QVERIFY(selectEmployee(form, QStringLiteral("0009")));

    // Added from the last check to the first: the earliest check speaks.
    const struct {
        const char *statement;
        const char *message;
    } documents[] = {
        {"insert into rkdzb (rkdh, czy) values ('202401050001', '0009')", "操作员使用中不能删除，在入库单！"},
        {"insert into xsdzb (xsdh, czy, ywy) values ('202401050001', 'admin', '0009')", "操作员使用中不能删除，在销售单"},
        {"insert into dbdzb (dbdh, czy) values ('202401050001', '0009')", "操作员使用中不能删除，在调拨单！"},
    };
    for (int i = int(std::size(documents)) - 1; i >= 0; --i) {
        exec(QLatin1String(documents[i].statement));
        app.messages().clear();
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
        QCOMPARE(app.messages().texts(), QStringList{QString::fromUtf8(documents[i].message)});
        QCOMPARE(app.messages().shown().first().kind, forms::MessageKind::Error);
        QCOMPARE(app.messages().unansweredQuestions(), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from ygda where dh='0009'")), 1);
        QCOMPARE(rightsOf(QStringLiteral("0009")), rightsBefore);
    }
    for (const char *table : {"rkdzb", "xsdzb", "dbdzb"})
        exec(QStringLiteral("delete from ") + QLatin1String(table));

    app.messages().clear();
    app.messages().answer(forms::Answer::No);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("确认删除？")});
    QCOMPARE(rightsOf(QStringLiteral("0009")), rightsBefore);

    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
    QCOMPARE(count(QStringLiteral("select count(*) from ygda where dh='0009'")), 0);
    QCOMPARE(rightsOf(QStringLiteral("0009")), QStringList{QStringLiteral("frmxsd:1:11111111111")});
    QVERIFY(!app.connection().inTransaction());
}

// --- Company ------------------------------------------------------------------------

void TestPartners::companyShowsAllRowsUnderFixedLabels()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    exec(QStringLiteral("insert into gsda (dh, mc, flag) values ('001', '衡衣服饰', 1)"));
    exec(QStringLiteral("insert into gsda (dh, mc, flag) values ('002', '旧公司', 0)"));

    auto *form = openWindow<Tfrmgsda>(app, QStringLiteral("frmgsda"));
    QVERIFY(form);
    QCOMPARE(form->MastData->recordCount(), 2);
    QCOMPARE(form->findChild<QLabel *>(QStringLiteral("lbldh"))->text(), QStringLiteral("编号"));
    QCOMPARE(form->findChild<QLabel *>(QStringLiteral("lblmc"))->text(), QStringLiteral("名称"));
    QCOMPARE(form->findChild<QLabel *>(QStringLiteral("lblemail"))->text(), QStringLiteral("Email"));

    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSearch")));
    QVERIFY(app.messages().modalRuns().isEmpty());
    QCOMPARE(app.messages().texts(), QStringList());

    // No code, or one that exists (refused by the table's key): the row stays to be corrected.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAppend")));
    typeInto(form->editor(QStringLiteral("mc")), QStringLiteral("新公司"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("编号不能为空！")});
    app.messages().clear();
    typeInto(form->editor(QStringLiteral("dh")), QStringLiteral("001"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("代号已存在，请输入其它代号！")});
    QCOMPARE(form->MastData->state(), db::DataSetState::Insert);
    typeInto(form->editor(QStringLiteral("dh")), QStringLiteral("003"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(form->MastData->state(), db::DataSetState::Browse);
    QCOMPARE(queryText(QStringLiteral("select mc from gsda where dh='003'")), QStringLiteral("新公司"));
    QCOMPARE(queryText(QStringLiteral("select mc from gsda where dh='001'")), QStringLiteral("衡衣服饰"));

    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnEdit")));
    QVERIFY(form->editor(QStringLiteral("dh"))->isReadOnly());
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("btnCancel")));
}

// The people, company and product windows open at their designed size
// whatever a closing stored for them.
void TestPartners::designedPlaceWindowsIgnoreStoredBounds()
{
    AppFixture app(QStringLiteral("sqlite"));
    for (const char *formNo : {"frmkhda", "frmcsda", "frmygda", "frmgsda", "frmcpdawh"}) {
        const QString name = QLatin1String(formNo);
        TfrmBase *form = app.openForm(name);
        QVERIFY2(form, formNo);
        const QSize designed = form->size();
        QVERIFY(form->closeWindow());
        AppFixture::processEvents();
        // Bounds larger than designed and away from the corner: top;left;height;width.
        QVERIFY(settings::WriteWindowBounds(name, QStringLiteral("40;50;%1;%2")
                                                      .arg(designed.height() + 37)
                                                      .arg(designed.width() + 53)));
        form = app.openForm(name);
        QVERIFY2(form, formNo);
        QVERIFY2(form->size() == designed, formNo);
        QVERIFY(form->closeWindow());
        AppFixture::processEvents();
    }
}

QTEST_MAIN(TestPartners)
#include "tst_partners.moc"
