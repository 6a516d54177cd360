/*
 * Builds the keyboard-driven checkout panel of a sales window and keeps it in step with the
 * window's header and line datasets. The constructor lays out the boxes, sets the Tab order and
 * filters Enter in the discount and cash boxes as well as F6, F7, F8 and F12 on the window. It
 * re-runs refresh whenever the lines, the header's state or the cash text change. refresh works
 * out the amount due from the lines' je column and the change from the cash typed. ApplyDiscount
 * rewrites each line's zk, and Checkout clicks the window's save button, then announces the sale
 * and clears the boxes.
 */
#include "salecounter.h"
#include "framework/ufrmordmulite.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

namespace vestra {

namespace {

const QString MoneyFormat = QStringLiteral("#,##0.00");
// Shown until the first sale is saved.
const QString KeysHint = QStringLiteral("F6 条码 · F7 整单折扣 · F8 实收 · F12 结账 · Tab 依次切换");
// How long the main window's status bar shows a saved sale.
constexpr int StatusTimeoutMs = 60 * 1000;

// Rounds to two places before formatting, so 19.754 shows as 19.75, with thousands separators from
// MoneyFormat.
QString money(db::Decimal value)
{
    return db::formatDecimal(value.roundTo(2), MoneyFormat);
}

// Only Return or keypad Enter with no modifier counts, so Shift+Enter or Ctrl+Enter pass to the
// box unchanged.
bool isPlainEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("counterRole", QStringLiteral("caption"));
    return label;
}

} // namespace

SaleCounter::SaleCounter(TfrmOrdMulite *window, QLineEdit *barcodeBox, QWidget *parent)
    : QFrame(parent), m_window(window), m_barcodeBox(barcodeBox)
{
    setObjectName(QStringLiteral("SaleCounter"));
    setFrameShape(QFrame::StyledPanel);
    // The rules on the short and hint properties take effect only after the label is re-polished,
    // which refresh and showStatus do each time they set those properties.
    setStyleSheet(QStringLiteral(
        "#SaleCounter { background: #f6f8fb; border: 1px solid #d5dce4; border-radius: 4px; }"
        "QLabel[counterRole=\"caption\"] { color: #5b6877; }"
        "QLabel#lblDue { color: #b3261e; font-size: 22pt; font-weight: bold; }"
        "QLabel#lblChange { color: #1f2d3d; font-size: 13pt; font-weight: bold; }"
        "QLabel#lblChange[short=\"true\"] { color: #b3261e; }"
        "QLabel#lblCounterStatus { color: #2e6b30; }"
        "QLabel#lblCounterStatus[hint=\"true\"] { color: #8a96a3; }"));

    lblDue = new QLabel(this);
    lblDue->setObjectName(QStringLiteral("lblDue"));
    lblDue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblDue->setAccessibleName(QStringLiteral("应收金额"));

    edtDiscount = new QLineEdit(this);
    edtDiscount->setObjectName(QStringLiteral("edtDiscount"));
    edtDiscount->setPlaceholderText(QStringLiteral("100"));
    edtDiscount->setAlignment(Qt::AlignRight);
    // The validator limits input to three whole digits and two decimals, e.g. 95.5. It still lets
    // 0 or 150 through, and ApplyDiscount refuses those.
    edtDiscount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}(\\.\\d{0,2})?")), edtDiscount));
    edtDiscount->setToolTip(QStringLiteral("整单折扣（零售价的百分数），回车应用到每一行 [F7]"));
    edtDiscount->setFixedWidth(64);

    edtCash = new QLineEdit(this);
    edtCash->setObjectName(QStringLiteral("edtCash"));
    edtCash->setAlignment(Qt::AlignRight);
    // Up to ten whole digits and two decimals with no sign, so the cash typed is never negative.
    edtCash->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,10}(\\.\\d{0,2})?")), edtCash));
    edtCash->setToolTip(QStringLiteral("顾客付的现金，回车结账 [F8]"));

    lblChange = new QLabel(this);
    lblChange->setObjectName(QStringLiteral("lblChange"));
    lblChange->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    btnCheckout = new QPushButton(QStringLiteral("结账 F12"), this);
    btnCheckout->setObjectName(QStringLiteral("btnCheckout"));
    btnCheckout->setToolTip(QStringLiteral("保存本单；新单保存后开始下一单"));
    btnCheckout->setAutoDefault(false);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblCounterStatus"));
    lblStatus->setWordWrap(true);
    lblStatus->setText(KeysHint);
    lblStatus->setProperty("hint", true);

    auto *dueCaption = caption(QStringLiteral("应收"), this);
    auto *discountCaption = caption(QStringLiteral("整单折扣% F7"), this);
    discountCaption->setBuddy(edtDiscount);
    auto *cashCaption = caption(QStringLiteral("实收 F8"), this);
    cashCaption->setBuddy(edtCash);
    auto *changeCaption = caption(QStringLiteral("找零"), this);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(10, 6, 10, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    grid->addWidget(dueCaption, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(lblDue, 0, 1, 1, 3);
    grid->addWidget(discountCaption, 1, 0);
    grid->addWidget(edtDiscount, 1, 1);
    grid->addWidget(cashCaption, 1, 2, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(edtCash, 1, 3);
    grid->addWidget(changeCaption, 2, 0);
    grid->addWidget(lblChange, 2, 1, 1, 2);
    grid->addWidget(btnCheckout, 2, 3);
    grid->addWidget(lblStatus, 3, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    setMaximumWidth(360);

    // Tab walks barcode, discount, cash, 结账.
    if (m_barcodeBox)
        setTabOrder(m_barcodeBox, edtDiscount);
    setTabOrder(edtDiscount, edtCash);
    setTabOrder(edtCash, btnCheckout);

    edtDiscount->installEventFilter(this);
    edtCash->installEventFilter(this);
    // Filtering the window catches the F keys that reach it, including those its children leave
    // unhandled.
    window->installEventFilter(this);
    // Checkout can throw forms::Refusal, so the click runs it inside forms::runGuarded, as the key
    // handlers do.
    connect(btnCheckout, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { Checkout(); }); });
    connect(edtCash, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(window->DetailDs, &db::DataSource::dataChanged, this, [this] { refresh(); });
    connect(window->DetailDs, &db::DataSource::stateChanged, this, [this] { refresh(); });
    // Leaving edit or insert on the header ends the sale, so the remembered bill discounts do not
    // carry into another one.
    connect(window->MastDs, &db::DataSource::stateChanged, this, [this](db::DataSetState state) {
        if (state != db::DataSetState::Edit && state != db::DataSetState::Insert)
            m_discounted.clear();
        refresh();
    });
    window->Detaildata->afterOpen.connect(this, [this](db::DataSet &) { refresh(); });
    window->Detaildata->afterDelete.connect(this, [this](db::DataSet &) { refresh(); });
    refresh();
}

bool SaleCounter::editing() const
{
    // The panel counts as open only while the header dataset is active and being edited or
    // inserted. Discount and checkout act only then.
    return m_window->MastData->isActive() && m_window->MastData->isEditing();
}

db::Decimal SaleCounter::amountDue() const
{
    const db::DataSet *lines = m_window->Detaildata;
    // With no active lines dataset or no je field the amount due is zero. Otherwise every row's je
    // is summed and the total rounded to two places, e.g. 12.50 + 7.25 gives 19.75.
    const db::Field *amount = lines->isActive() ? lines->findField(QStringLiteral("je")) : nullptr;
    db::Decimal due;
    if (!amount)
        return due;
    for (int row = 0; row < lines->recordCount(); ++row)
        due += db::Decimal::fromVariant(lines->value(row, amount->index()));
    return due.roundTo(2);
}

std::optional<db::Decimal> SaleCounter::tendered() const
{
    const QString text = edtCash->text().trimmed();
    // Empty cash means the customer paid exactly, so Checkout skips the coverage check. Text that
    // does not parse is refused rather than taken as zero.
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<db::Decimal> value = db::Decimal::parse(text);
    if (!value)
        throw forms::Refusal(QStringLiteral("实收金额“%1”无效！").arg(text));
    return value;
}

void SaleCounter::refresh()
{
    const bool open = editing();
    edtDiscount->setEnabled(open);
    btnCheckout->setEnabled(open);
    // The sale's amounts are money the price right guards: without it the
    // panel shows none, and takes no cash (the change would tell the amount).
    if (!m_window->holdsPriceRight()) {
        lblDue->setText(QStringLiteral("***"));
        lblChange->setText(QStringLiteral("—"));
        edtCash->setEnabled(false);
        return;
    }
    const db::Decimal due = amountDue();
    lblDue->setText(QStringLiteral("¥ ") + money(due));
    edtCash->setEnabled(open);
    const std::optional<db::Decimal> cash = db::Decimal::parse(edtCash->text().trimmed());
    // With a due of 19.75, cash of 20 shows a change of 0.25, while cash of 15 sets short and
    // shows 还差 4.75 in red.
    const bool isShort = cash && *cash < due;
    lblChange->setProperty("short", isShort);
    lblChange->setText(!cash || edtCash->text().trimmed().isEmpty() ? QStringLiteral("—")
                       : isShort                                     ? QStringLiteral("还差 ") + money(due - *cash)
                                                                     : money(*cash - due));
    // Re-polishing makes the style sheet read the new short property; setting the property alone
    // keeps the old colour.
    lblChange->style()->unpolish(lblChange);
    lblChange->style()->polish(lblChange);
}

void SaleCounter::ApplyDiscount()
{
    const QString text = edtDiscount->text().trimmed();
    // A blank box or a header not being edited makes Enter do nothing.
    if (text.isEmpty() || !editing())
        return;
    const std::optional<db::Decimal> discount = db::Decimal::parse(text);
    // The value must be above 0 and at most 100, because the validator alone allows 0 and up to
    // 999.99.
    if (!discount || *discount <= db::Decimal() || *discount > db::Decimal(100))
        throw forms::Refusal(QStringLiteral("整单折扣应大于0且不超过100！"));
    db::DataSet *lines = m_window->Detaildata;
    db::Field *zk = lines->findField(QStringLiteral("zk"));
    const db::Field *retail = lines->findField(QStringLiteral("lsj"));
    const db::Field *gift = lines->findField(QStringLiteral("flag"));
    // Without zk or lsj there is nothing to discount, and the lines stay as they are.
    if (!zk || !retail)
        return;
    // A line still being edited is posted first, so the loop reads its typed values.
    if (lines->isEditing())
        lines->post();
    const db::Bookmark current = lines->bookmark();
    // The guard returns the cursor to the clerk's row, also when a post throws partway through.
    const auto back = qScopeGuard([&] {
        if (current.isValid() && lines->bookmarkValid(current))
            lines->gotoBookmark(current);
    });
    for (int row = 0; row < lines->recordCount(); ++row) {
        // A gift stays free; a line without a retail price keeps its price.
        if ((gift && lines->value(row, gift->index()).toBool())
            || db::Decimal::fromVariant(lines->value(row, retail->index())).isZero())
            continue;
        lines->setCurrentRow(row);
        const std::uint32_t record = lines->bookmark().record;
        const db::Decimal now = db::Decimal::fromVariant(zk->value());
        const auto known = m_discounted.constFind(record);
        // If zk still equals what the last bill discount gave, the remembered own discount is
        // used, so discounts replace rather than compound. A line at 80 given 95 becomes 76, and a
        // later 90 gives 72 from 80, not 68.4 from 76. If the clerk changed zk since, the typed
        // value becomes the line's own discount.
        const db::Decimal own = known != m_discounted.constEnd() && known->given == now ? known->own : now;
        const db::Decimal given = RoundMoney(own * *discount / db::Decimal(100));
        // Only changed lines are edited and posted, so pressing Enter again with the same discount
        // writes nothing.
        if (given != now) {
            lines->edit();
            zk->setAsDecimal(given);
            lines->post();
        }
        // The given value is read back from the field after posting, so the next comparison uses
        // what the dataset actually holds.
        m_discounted.insert(record, {own, db::Decimal::fromVariant(zk->value())});
    }
}

void SaleCounter::Checkout()
{
    if (!editing())
        return;
    // Posting the open line first makes its je count in the amount due.
    if (m_window->Detaildata->isEditing())
        m_window->Detaildata->post();
    const db::Decimal due = amountDue();
    const std::optional<db::Decimal> cash = tendered();
    // Short cash leaves the cash box focused with its text selected for retyping, then refuses the
    // checkout.
    if (cash && *cash < due) {
        edtCash->setFocus();
        edtCash->selectAll();
        throw forms::Refusal(QStringLiteral("实收金额不足，还差%1元！").arg(money(due - *cash)));
    }
    // The mode is read before the save is clicked, because the save may change it.
    const bool newSale = m_window->DocumentMode == QLatin1String("ADD");
    m_window->BtnSave->click();
    // The save runs through the window's own button with that button's checks. Success is judged
    // afterwards by the header no longer being edited.
    if (editing())
        return; // refused or failed: the sale stays as typed
    const QString number = m_window->MastData->fieldByName(m_window->KeyFieldName)->asString();
    QString text = QStringLiteral("销售单 %1 已保存").arg(number);
    // Without the price right the message leaves out the amount due, as the panel does. The change
    // still appears when cash was typed.
    if (m_window->holdsPriceRight())
        text += QStringLiteral("，应收 %1").arg(money(due));
    if (cash)
        text += QStringLiteral("，实收 %1，找零 %2").arg(money(*cash), money(*cash - due));
    showStatus(text);
    edtCash->clear();
    edtDiscount->clear();
    // Only a new sale leads into the next one: Append is clicked when it is enabled, and the focus
    // goes back to the barcode box for scanning.
    if (newSale && m_window->BtnAppend->isEnabled()) {
        m_window->BtnAppend->click();
        if (m_barcodeBox && m_barcodeBox->isEnabled())
            m_barcodeBox->setFocus();
    }
}

void SaleCounter::Saved(const QString &number)
{
    showStatus(QStringLiteral("销售单 %1 已保存").arg(number));
}

void SaleCounter::showStatus(const QString &text)
{
    // Clearing hint and re-polishing switches the label from the grey keys help to the saved-sale
    // colour.
    lblStatus->setProperty("hint", false);
    lblStatus->style()->unpolish(lblStatus);
    lblStatus->style()->polish(lblStatus);
    lblStatus->setText(text);
    // The same text also goes to the status bar for a minute when the window's top level is a
    // QMainWindow.
    if (auto *main = qobject_cast<QMainWindow *>(m_window->window()))
        main->statusBar()->showMessage(text, StatusTimeoutMs);
}

bool SaleCounter::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the discount box applies it and moves on to the cash box. Returning true keeps the
    // key from reaching the box.
    if (watched == edtDiscount && isPlainEnter(event)) {
        forms::runGuarded([this] {
            ApplyDiscount();
            edtCash->setFocus();
        });
        return true;
    }
    if (watched == edtCash && isPlainEnter(event)) {
        forms::runGuarded([this] { Checkout(); });
        return true;
    }
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // F keys pressed with any modifier are left alone.
        if (key->modifiers() != Qt::NoModifier)
            return false;
        QLineEdit *target = key->key() == Qt::Key_F6   ? m_barcodeBox
                            : key->key() == Qt::Key_F7 ? edtDiscount
                            : key->key() == Qt::Key_F8 ? edtCash
                                                       : nullptr;
        // F6, F7 and F8 are consumed even when their box is disabled, so they never reach other
        // handlers.
        if (target) {
            if (target->isEnabled()) {
                target->setFocus();
                target->selectAll();
            }
            return true;
        }
        // F12 checks out from the window, guarded in the same way as the button.
        if (key->key() == Qt::Key_F12) {
            forms::runGuarded([this] { Checkout(); });
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace vestra
