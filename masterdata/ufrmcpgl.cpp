/*
 * Lets the user build a product condition from a supplier, a category, a range of product codes
 * and a warehouse, and hands the result back to the window that opened it. The supplier, category
 * and warehouse boxes only show names: their pickers write the chosen codes into the public
 * members, and the clear buttons empty both. 确定 passes those codes and the trimmed product boxes
 * to ProductFilterCondition and accepts. 退出 empties ConditionText and rejects. Every picker button
 * and both dialog buttons run their handler through forms::runGuarded.
 */
#include "ufrmcpgl.h"
#include "ufrmcpdasel.h"
#include "ufrmlbsel.h"
#include "common/runtime.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QValidator>
#include <QVBoxLayout>
#include <optional>

namespace vestra {

namespace {

// The first two columns of the confirmed search row; name stays empty when the statement yields
// only one column.
struct PickedRow {
    QString code;
    QString name;
};

// The general search dialog over a statement of code and name; the row
// confirmed there.
std::optional<PickedRow> pickRow(const QString &caption, const QString &sql)
{
    QPointer<TfrmPublicSearch> dialog = CreateForm<TfrmPublicSearch>();
    dialog->SetupSearch(caption, sql);
    // Reset before showing, so a confirmation left over from an earlier pick is not read as this
    // one's.
    PickConfirmed = false;
    forms::ShowModalForm(dialog);
    // No row when the dialog was not confirmed or the result is missing, closed or empty.
    if (!PickConfirmed || !PickResult || !PickResult->isActive() || PickResult->isEmpty())
        return std::nullopt;
    return PickedRow{PickResult->field(0)->asString(),
                     PickResult->fieldCount() > 1 ? PickResult->field(1)->asString() : QString()};
}

// Product codes are stored upper case: the boxes type them so.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Nothing is ever rejected: every input is turned to upper case as it is typed and accepted as
    // it stands.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

QString ProductFilterCondition(const QString &supplierCode, const QString &categoryCode, const QString &fromCode,
                               const QString &toCode)
{
    // The constant true term lets every later clause start with "and", whether or not another
    // clause came before it.
    QString condition = QStringLiteral(" 1=1 ");
    if (!supplierCode.isEmpty())
        condition += QStringLiteral(" and C.gysdh=") + db::QuotedStr(supplierCode);
    if (!categoryCode.isEmpty())
        condition += QStringLiteral(" and C.cplb like ") + db::QuotedStr(categoryCode + QLatin1Char('%'));
    // From A01 alone gives item = 'A01'; A01 to A05 gives a range with both ends included; to A05
    // alone gives item = 'A05'.
    if (!fromCode.isEmpty() && toCode.isEmpty())
        condition += QStringLiteral(" and C.item = ") + db::QuotedStr(fromCode);
    else if (!fromCode.isEmpty())
        condition += QStringLiteral(" and C.item >= ") + db::QuotedStr(fromCode) + QStringLiteral(" and C.item <= ")
                     + db::QuotedStr(toCode);
    else if (!toCode.isEmpty())
        condition += QStringLiteral(" and C.item = ") + db::QuotedStr(toCode);
    return condition;
}

TfrmCPGL::TfrmCPGL(QWidget *parent) : TfrmBase(QStringLiteral("frmCPGL"), parent)
{
    setWindowTitle(QStringLiteral("产品过滤"));

    // The supplier, category and warehouse boxes are read-only because their codes are kept in
    // members and only names are shown; the two product boxes stay editable because their text is
    // the code itself.
    edtcsmc = pickerBox(QStringLiteral("edtcsmc"), true, [this] { PickSupplier(); });
    addClearAction(edtcsmc, &SupplierCode);
    edtcplb = pickerBox(QStringLiteral("edtcplb"), true, [this] { PickCategory(); });
    // Only the supplier and category boxes get a clear button; the warehouse can only be replaced
    // by picking another.
    addClearAction(edtcplb, &CategoryCode);
    edtItem1 = pickerBox(QStringLiteral("edtItem1"), false, [this] { PickProduct(edtItem1); });
    edtItem2 = pickerBox(QStringLiteral("edtItem2"), false, [this] { PickProduct(edtItem2); });
    for (QLineEdit *box : {edtItem1, edtItem2}) {
        box->setValidator(new UpperCaseValidator(box));
        box->setMaxLength(20);
    }
    edtck = pickerBox(QStringLiteral("edtck"), true, [this] { PickWarehouse(); });
    chkZero = new QCheckBox(QStringLiteral("过滤零数量"), this);
    chkZero->setObjectName(QStringLiteral("chkZero"));

    BtnOK = new QPushButton(QStringLiteral("确定[&O]"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnExit = new QPushButton(QStringLiteral("退出[&C]"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    BtnExit->setAutoDefault(false);
    connect(BtnOK, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnOKClick(); }); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnExitClick(); }); });

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(8);
    const auto place = [&](const QString &caption, QWidget *box, int row, int column, int span = 1) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(box);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fields->addWidget(label, row, column);
        fields->addWidget(box, row, column + 1, 1, span);
    };
    place(QStringLiteral("厂商名称:"), edtcsmc, 0, 0, 3);
    place(QStringLiteral("产品类别:"), edtcplb, 1, 0, 3);
    place(QStringLiteral("产品编号从:"), edtItem1, 2, 0);
    place(QStringLiteral("到:"), edtItem2, 2, 2);
    place(QStringLiteral("仓库:"), edtck, 3, 0, 3);
    fields->addWidget(chkZero, 4, 1, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnExit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->setSpacing(12);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(430, 230);
}

QLineEdit *TfrmCPGL::pickerBox(const QString &name, bool readOnly, const std::function<void()> &pick)
{
    auto *box = new QLineEdit(this);
    box->setObjectName(name);
    box->setReadOnly(readOnly);
    // The action is added without an icon and gets the standard view icon below, after its name,
    // text and tooltip are set.
    QAction *button = box->addAction(QIcon(), QLineEdit::TrailingPosition);
    button->setObjectName(QStringLiteral("button"));
    button->setText(QStringLiteral("…"));
    button->setToolTip(QStringLiteral("选择"));
    button->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(button, &QAction::triggered, this, [pick] { forms::runGuarded(pick); });
    return box;
}

// A box whose code is only picked can still be emptied.
void TfrmCPGL::addClearAction(QLineEdit *box, QString *code)
{
    QAction *clear = box->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clear"));
    clear->setToolTip(QStringLiteral("清除"));
    // Both are emptied, since a code left in the member would still filter on a supplier or
    // category the box no longer shows.
    connect(clear, &QAction::triggered, this, [box, code] {
        box->clear();
        code->clear();
    });
}

void TfrmCPGL::SetWarehouse(const QString &code, const QString &name)
{
    WarehouseCode = code;
    edtck->setText(name);
}

QString TfrmCPGL::warehouseName() const
{
    return edtck->text();
}

void TfrmCPGL::setWarehouseName(const QString &name)
{
    // Changes only the shown name; WarehouseCode keeps its value unless SetWarehouse or the picker
    // sets it.
    edtck->setText(name);
}

bool TfrmCPGL::filterZero() const
{
    return chkZero->isChecked();
}

void TfrmCPGL::setFilterZero(bool on)
{
    chkZero->setChecked(on);
}

void TfrmCPGL::PickSupplier()
{
    // The search dialog's caption is this window's own title; only khcsda rows with khcsflag 2 are
    // offered.
    if (const auto row = pickRow(windowTitle(), QStringLiteral("select khcsdh,mc from khcsda where khcsflag=2"))) {
        SupplierCode = row->code;
        edtcsmc->setText(row->name);
    }
}

void TfrmCPGL::PickCategory()
{
    if (const auto choice = Tfrmlbsel::PickCategory()) {
        CategoryCode = choice->code;
        edtcplb->setText(choice->name);
    }
}

void TfrmCPGL::PickProduct(QLineEdit *box)
{
    // The picked product code goes into whichever of the two product boxes opened the picker.
    if (const auto code = Tfrmcpdasel::PickProduct())
        box->setText(*code);
}

void TfrmCPGL::PickWarehouse()
{
    if (const auto row = pickRow(QStringLiteral("仓库资料查询"), QStringLiteral("select dh,mc from ck "))) {
        WarehouseCode = row->code;
        edtck->setText(row->name);
    }
}

void TfrmCPGL::BtnOKClick()
{
    // The supplier and category come from the picked codes, not from the names in the boxes; the
    // product codes are the typed text, trimmed.
    ConditionText = ProductFilterCondition(SupplierCode, CategoryCode, edtItem1->text().trimmed(),
                                           edtItem2->text().trimmed());
    setModalResult(QDialog::Accepted);
}

void TfrmCPGL::BtnExitClick()
{
    // An empty condition is how the caller tells that 退出 closed the filter.
    ConditionText.clear();
    setModalResult(QDialog::Rejected);
}

} // namespace vestra
