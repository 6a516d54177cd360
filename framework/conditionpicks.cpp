/*
 * Helpers for condition windows, covering four areas: picking a warehouse, product or category;
 * reading typed dates; building SQL where-fragments; and laying out a labelled text box with a
 * pick button. The search and product pickers report through the shared PickConfirmed and
 * PickResult, which are reset before each modal run and read after it. The category picker instead
 * reports through its accept result and its tree's current node. Each picker returns an empty
 * optional on cancel, on no row, or when its window class is not registered. Every condition
 * fragment starts with " and " and carries a value passed through db::QuotedStr.
 */
#include "conditionpicks.h"
#include "common/runtime.h"
#include "framework/categorycodes.h"
#include "framework/uformregistry.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QToolButton>
#include <QTreeWidget>

namespace vestra {

namespace {

// Whether a picker that reports through PickResult was confirmed on a row.
bool picked()
{
    // All four must hold: confirmed, a result set, open, and holding a row.
    return PickConfirmed && PickResult && PickResult->isActive() && !PickResult->isEmpty();
}

// A picker window of the registry, freed once its modal run is over.
template <class Use>
void runPicker(const QString &className, Use use)
{
    const FormFactory factory = FindFormClass(className);
    // An unregistered class name runs nothing, so the caller's result stays empty.
    if (!factory)
        return;
    QPointer<TfrmBase> picker = factory(nullptr);
    // QPointer skips the deleteLater if the picker was already destroyed during its modal run.
    const auto free = qScopeGuard([&picker] {
        if (picker)
            picker->deleteLater();
    });
    if (picker)
        use(picker);
}

} // namespace

std::optional<PickedCode> PickBySearch(const QString &caption, const QString &statement)
{
    QPointer<TfrmPublicSearch> dialog = CreateForm<TfrmPublicSearch>();
    const auto free = qScopeGuard([&dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    dialog->SetupSearch(caption, statement);
    // Cleared first so that a confirmation left over from an earlier picker does not count.
    PickConfirmed = false;
    forms::ShowModalForm(dialog);
    if (!picked())
        return std::nullopt;
    const QString code = PickResult->field(0)->asString().trimmed();
    // The first column is the code, trimmed. The second, when present, is the display name; with a
    // single column the code serves as both.
    return PickedCode{code, PickResult->fieldCount() > 1 ? PickResult->field(1)->asString() : code};
}

std::optional<PickedCode> PickWarehouse()
{
    return PickBySearch(QStringLiteral("仓库资料查询"), QStringLiteral("select dh,mc from ck "));
}

std::optional<QString> PickProductCode()
{
    std::optional<QString> code;
    runPicker(QStringLiteral("Tfrmcpdasel"), [&code](TfrmBase *picker) {
        PickConfirmed = false;
        forms::ShowModalForm(picker);
        if (!picked())
            return;
        // A result without an item field leaves the optional empty, the same as a cancel.
        if (const db::Field *item = PickResult->findField(QStringLiteral("item")))
            code = item->asString();
    });
    return code;
}

std::optional<PickedCode> PickCategoryCode()
{
    std::optional<PickedCode> category;
    runPicker(QStringLiteral("Tfrmlbsel"), [&category](QPointer<TfrmBase> picker) {
        // The picker closes accepted on the node chosen; it lives on until
        // control returns to the event loop.
        if (forms::ShowModalForm(picker) != QDialog::Accepted || !picker)
            return;
        // The tree is found by object name; if it is missing, or has no current node, nothing is
        // picked.
        const auto *tree = picker->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
        if (const QTreeWidgetItem *node = tree ? tree->currentItem() : nullptr)
            category = PickedCode{CategoryCodeOf(node), CategoryNameOf(node)};
    });
    return category;
}

std::optional<QDate> DateOfText(const QString &text)
{
    // Takes year, month and day separated by '-', '/' or '.', with one- or two-digit month and
    // day, or eight digits run together as yyyymmdd.
    static const QRegularExpression parts(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString trimmed = text.trimmed();
    QRegularExpressionMatch match = parts.match(trimmed);
    if (!match.hasMatch())
        match = compact.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Pattern matches that name no real day, such as month 13 or day 31 in a 30-day month, count
    // as unreadable.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

QString DateValue(const QDate &date)
{
    // Midnight of the day, in the same text form the date columns are compared against.
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QString ConditionOf(const QString &column, const QString &op, const QString &value)
{
    // The leading " and " lets fragments be appended directly after an existing where clause.
    return QStringLiteral(" and ") + column + QLatin1Char(' ') + op + QLatin1Char(' ') + db::QuotedStr(value);
}

QString PairCondition(const QString &column, bool hasFrom, const QString &from, bool hasTo, const QString &to,
                      const QString &singleOp, const QString &singleSuffix)
{
    // Both bounds give an inclusive range. A single bound is compared with singleOp against the
    // value plus singleSuffix: op "like" with suffix "%" and only from "01" compares the column
    // like "01%".
    if (hasFrom && hasTo)
        return ConditionOf(column, QStringLiteral(">="), from) + ConditionOf(column, QStringLiteral("<="), to);
    if (hasFrom)
        return ConditionOf(column, singleOp, from + singleSuffix);
    if (hasTo)
        return ConditionOf(column, singleOp, to + singleSuffix);
    return {};
}

QString PairCondition(const QString &column, const QString &from, const QString &to, const QString &singleOp,
                      const QString &singleSuffix)
{
    // Blank or whitespace-only bounds count as absent; an empty result adds no condition.
    const QString a = from.trimmed();
    const QString b = to.trimmed();
    return PairCondition(column, !a.isEmpty(), a, !b.isEmpty(), b, singleOp, singleSuffix);
}

QString BoundsCondition(const QString &column, bool hasFrom, const QString &from, bool hasTo, const QString &to)
{
    QString condition;
    // Each bound stands alone, so one bound gives a one-sided >= or <= rather than singleOp.
    if (hasFrom)
        condition += ConditionOf(column, QStringLiteral(">="), from);
    if (hasTo)
        condition += ConditionOf(column, QStringLiteral("<="), to);
    return condition;
}

QString BoundsCondition(const QString &column, const QString &from, const QString &to)
{
    const QString a = from.trimmed();
    const QString b = to.trimmed();
    return BoundsCondition(column, !a.isEmpty(), a, !b.isEmpty(), b);
}

QString CaptionText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A blank condition is shown as the fixed caption for an unrestricted value.
    return trimmed.isEmpty() ? QStringLiteral("全部") : trimmed;
}

namespace {

// Enter in a condition box runs its pick.
class EnterPicks : public QObject {
public:
    // Parented to the box, so the filter is destroyed together with it.
    EnterPicks(QLineEdit *box, std::function<void()> pick) : QObject(box), m_pick(std::move(pick))
    {
        box->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                forms::runGuarded(m_pick);
                // Consumed so that Enter neither reaches the box nor triggers a default button.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_pick;
};

} // namespace

QLineEdit *AddPickBox(QGridLayout *grid, int row, int column, const QString &caption, const char *name,
                      const std::function<void()> &pick, bool enterPicks)
{
    QWidget *parent = grid->parentWidget();
    auto *label = new QLabel(caption, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimumWidth(110);
    label->setBuddy(box);
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name) + QStringLiteral("Pick"));
    button->setText(QStringLiteral("…"));
    // The button stays out of the tab order, so keyboard users reach the pick through Enter in the
    // box.
    button->setFocusPolicy(Qt::NoFocus);
    // The box is the connection's context, so the handler is dropped when the box is destroyed.
    // pick is copied into the lambda and outlives the caller's reference.
    QObject::connect(button, &QToolButton::clicked, box, [pick] { forms::runGuarded(pick); });
    if (enterPicks)
        new EnterPicks(box, pick);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(2);
    pair->addWidget(box, 1);
    pair->addWidget(button);
    grid->addWidget(label, row, column);
    // The label takes `column` and the box-and-button pair takes `column + 1`, so each pick box
    // uses two grid columns.
    grid->addLayout(pair, row, column + 1);
    return box;
}

} // namespace vestra
