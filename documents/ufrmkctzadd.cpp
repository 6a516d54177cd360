/*
 * Dialog that collects one new stock row: the warehouse, product, size, colour, stock and safety
 * quantities, and a remark. Setup fills in the warehouse and the two code lists, and the caller
 * reads the results through the accessors once the dialog is confirmed. The product box is checked
 * against cpda when it loses focus and again on save. Both pick buttons open modal search forms
 * whose confirmed choice arrives in the inherited PickConfirmed and PickResult. BtnOKClick runs
 * its checks in order and hands over to TfrmPicker only when all of them pass.
 */
#include "ufrmkctzadd.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "framework/udmlookup.h"
#include "framework/ufrmcplbsel.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFocusEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

namespace vestra {

namespace {

// Refills a combo starting with a blank entry whose data is an empty string, so an untouched combo
// yields an empty code that BtnOKClick refuses. Each row is shown as "name (code)" with the
// trimmed code as its data: dh "01 " with mc "Red" becomes "Red (01)" carrying "01". The statement
// must return the code first and the name second.
void fillCodes(QComboBox *box, const QString &statement)
{
    box->clear();
    box->addItem(QString(), QString());
    const auto rows = OpenSql(statement);
    for (rows->first(); !rows->eof(); rows->next())
        box->addItem(rows->field(1)->asString() + QStringLiteral(" (") + rows->field(0)->asString().trimmed() + QLatin1Char(')'),
                     rows->field(0)->asString().trimmed());
}

} // namespace

Tfrmkctzadd::Tfrmkctzadd(QWidget *parent) : TfrmPicker(QStringLiteral("frmkctzadd"), parent, false)
{
    setWindowTitle(QStringLiteral("产品库存增加"));
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(6);
    // Creates a named line edit parented to the dialog; the form layout takes it over when it is
    // added as a row.
    const auto box = [this](const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    edtCkmc = box("edtCkmc");
    edtCkmc->setReadOnly(true);
    QAction *pickWarehouse = edtCkmc->addAction(QIcon(QStringLiteral(":/icons/search.svg")), QLineEdit::TrailingPosition);
    connect(pickWarehouse, &QAction::triggered, this, [this] { forms::runGuarded([this] { PickWarehouse(); }); });
    edtItem = box("edtItem");
    QAction *pickProduct = edtItem->addAction(QIcon(QStringLiteral(":/icons/search.svg")), QLineEdit::TrailingPosition);
    connect(pickProduct, &QAction::triggered, this, [this] { forms::runGuarded([this] { PickProduct(); }); });
    // Only user edits arrive through textEdited, so text set by PickProduct is not upper-cased
    // here; the cursor is put back because setText moves it to the end.
    connect(edtItem, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int cursor = edtItem->cursorPosition();
        edtItem->setText(text.toUpper());
        edtItem->setCursorPosition(cursor);
    });
    // The dialog watches edtItem's events so it can select the text on focus and check the code on
    // leaving.
    edtItem->installEventFilter(this);
    edtPm = box("edtPm");
    edtPm->setReadOnly(true);
    cbCmdh = new QComboBox(this);
    cbCmdh->setObjectName(QStringLiteral("cbCmdh"));
    cbYsdh = new QComboBox(this);
    cbYsdh->setObjectName(QStringLiteral("cbYsdh"));
    edtCksl = box("edtCksl");
    edtAqsl = box("edtAqsl");
    // Accepts an optional minus, up to ten integer digits and up to two decimals: "-12.5" and
    // "300" pass, while "1.234" is refused; partial input such as an empty box or a lone "-" also
    // matches.
    const QRegularExpression number(QStringLiteral("^-?\\d{0,10}(\\.\\d{0,2})?$"));
    edtCksl->setValidator(new QRegularExpressionValidator(number, edtCksl));
    edtAqsl->setValidator(new QRegularExpressionValidator(number, edtAqsl));
    edtBz = box("edtBz");
    edtBz->setMaxLength(200);
    edtTm = box("edtTm");
    edtTm->setReadOnly(true);

    // Uses the configured field caption unless it is empty or merely echoes the field name, in
    // which case the built-in label is shown.
    const auto caption = [](const char *field, const char *fallback) {
        const QString text = FieldCaption(QLatin1String(field));
        return text.isEmpty() || text == QLatin1String(field) ? QString::fromUtf8(fallback) : text;
    };
    form->addRow(caption("ckdh", "仓库"), edtCkmc);
    form->addRow(caption("item", "货号"), edtItem);
    form->addRow(caption("pm", "品名"), edtPm);
    form->addRow(caption("cmdh", "尺码"), cbCmdh);
    form->addRow(caption("ysdh", "颜色"), cbYsdh);
    form->addRow(caption("cksl", "库存数量"), edtCksl);
    form->addRow(caption("aqsl", "安全数量"), edtAqsl);
    form->addRow(caption("bz", "备注"), edtBz);
    form->addRow(caption("tm", "条码"), edtTm);

    BtnOK->setText(QStringLiteral("保存(&S)"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 10);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(ButtonBox);
    resize(380, 360);
}

// Each call reloads the size and colour lists from cm and ys, so a reused dialog starts with
// nothing chosen.
void Tfrmkctzadd::Setup(const QString &warehouseCode, const QString &warehouseName)
{
    m_warehouse = warehouseCode;
    edtCkmc->setText(warehouseName);
    edtCksl->setText(QStringLiteral("0"));
    edtAqsl->setText(QStringLiteral("0"));
    fillCodes(cbCmdh, QStringLiteral("select dh,mc from cm order by dh"));
    fillCodes(cbYsdh, QStringLiteral("select dh,mc from ys order by dh"));
}

QString Tfrmkctzadd::item() const { return edtItem->text().trimmed(); }
QString Tfrmkctzadd::size() const { return cbCmdh->currentData().toString(); }
QString Tfrmkctzadd::colour() const { return cbYsdh->currentData().toString(); }
QString Tfrmkctzadd::remark() const { return edtBz->text(); }

// When the text does not parse, the default db::Decimal is returned in its place, so the caller
// gets a number string even from an empty box.
QString Tfrmkctzadd::quantity() const
{
    return db::Decimal::parse(edtCksl->text()).value_or(db::Decimal()).toString();
}

QString Tfrmkctzadd::safetyQuantity() const
{
    return db::Decimal::parse(edtAqsl->text()).value_or(db::Decimal()).toString();
}

void Tfrmkctzadd::PickWarehouse()
{
    // The guard releases the search form after the modal run, unless it was already destroyed.
    QPointer<TfrmPublicSearch> dialog = CreateForm<TfrmPublicSearch>();
    const auto free = qScopeGuard([&dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    dialog->SetupSearch(QStringLiteral("仓库资料查询"), QStringLiteral("select dh,mc from ck "));
    // Cleared before the search opens, so a confirmation left over from an earlier pick cannot be
    // taken as this one; the result's first field is the code and its second the name, matching
    // the select.
    PickConfirmed = false;
    forms::ShowModalForm(dialog);
    if (PickConfirmed && PickResult && PickResult->isActive() && !PickResult->isEmpty()) {
        m_warehouse = PickResult->field(0)->asString().trimmed();
        edtCkmc->setText(PickResult->field(1)->asString());
    }
}

void Tfrmkctzadd::PickProduct()
{
    QPointer<Tfrmcplbsel> picker = CreateForm<Tfrmcplbsel>();
    const auto free = qScopeGuard([&picker] {
        if (picker)
            picker->deleteLater();
    });
    // The category picker lists the cplb codes split into four three-character parts plus the
    // name, and receives this dialog and the current warehouse.
    picker->Setup(QStringLiteral("产品库存资料"),
                  QStringLiteral("select distinct left(dh,3) as dh1,substring(dh,4,3) as dh2,substring(dh,7,3) as dh3,"
                                 "substring(dh,10,3) as dh4,mc from cplb order by dh1,dh2,dh3,dh4"),
                  this, m_warehouse);
    PickConfirmed = false;
    forms::ShowModalForm(picker);
    if (PickConfirmed && PickResult && PickResult->isActive() && !PickResult->isEmpty()) {
        // Only the first chosen row is used; CheckProductCode then fills in the name or reports
        // the code as invalid.
        PickResult->first();
        edtItem->setText(PickResult->fieldByName(QStringLiteral("item"))->asString().trimmed());
        CheckProductCode();
    }
}

bool Tfrmkctzadd::CheckProductCode()
{
    const QString code = item();
    if (code.isEmpty()) {
        edtPm->clear();
        return true;
    }
    // An invalid QVariant from ScalarSql is taken to mean no cpda row has this item.
    const QVariant name = ScalarSql(QStringLiteral("select pm from cpda where item=:item"), {{QStringLiteral("item"), code}});
    if (!name.isValid()) {
        edtPm->clear();
        forms::showMessage(forms::MessageKind::Information, QStringLiteral("无效编码！"), QStringLiteral("信息窗口"),
                           forms::Buttons::Ok);
        // On an invalid code the focus returns to the box with its text selected, so the user can
        // retype at once.
        edtItem->setFocus();
        edtItem->selectAll();
        return false;
    }
    edtPm->setText(name.toString());
    return true;
}

bool Tfrmkctzadd::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtItem) {
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, edtItem, [this] { edtItem->selectAll(); });
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Focus lost to a popup, to another window, or while the dialog is hidden triggers no
            // check; the check is queued rather than run inside the focus event, so its message
            // box opens once the focus change is done.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && isVisible())
                QTimer::singleShot(0, this, [this] { forms::runGuarded([this] { CheckProductCode(); }); });
        }
    }
    // Events are passed on to the base filter and never consumed here.
    return TfrmPicker::eventFilter(watched, event);
}

void Tfrmkctzadd::BtnOKClick()
{
    // The checks run in order and stop at the first failure, each one leaving the dialog open.
    if (item().isEmpty()) {
        ShowInfo(QStringLiteral("货号不能为空！"));
        return;
    }
    if (!CheckProductCode())
        return;
    if (size().isEmpty()) {
        ShowInfo(QStringLiteral("尺码不能为空！"));
        return;
    }
    if (colour().isEmpty()) {
        ShowInfo(QStringLiteral("颜色不能为空！"));
        return;
    }
    // A row is identified by warehouse, item, colour and size together; the message shows the
    // codes and the chosen combo texts, and the dialog is then cancelled.
    if (ExistsSql(QStringLiteral("select item from cpkc where ckdh=:ckdh and item=:item and ysdh=:ysdh and cmdh=:cmdh"),
                  {{QStringLiteral("ckdh"), m_warehouse},
                   {QStringLiteral("item"), item()},
                   {QStringLiteral("ysdh"), colour()},
                   {QStringLiteral("cmdh"), size()}})) {
        ShowInfo(QStringList{QStringLiteral("数据已经存在，不能新增！"), QStringLiteral("仓库代码：") + m_warehouse,
                             QStringLiteral("产品型号：") + item(), QStringLiteral("尺码代码：") + cbCmdh->currentText(),
                             QStringLiteral("颜色代码：") + cbYsdh->currentText()}
                     .join(QLatin1Char('\n')));
        BtnCancelClick();
        return;
    }
    // All checks have passed, so the base class confirms the dialog.
    TfrmPicker::BtnOKClick();
}

} // namespace vestra
