/*
 * Helpers for stock query forms: modal pickers that return a warehouse, product or category the
 * user chose, parsing of typed dates, condition boxes, and the SQL condition text for a from/to
 * pair. The warehouse and product pickers report through the shared PickConfirmed flag and
 * PickResult dataset, which they reset before and read after a modal show. The category picker
 * instead reads the chosen node from the dialog's tree. AddPickBox wires one pick callback to both
 * the "…" button and, optionally, Enter in the box.
 */
#include "stockquerypicks.h"
#include "common/runtime.h"
#include "framework/categorycodes.h"
#include "framework/uformregistry.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"

#include "platform/db/connection.h"
#include "platform/forms/messages.h"
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPointer>
#include <QRegularExpression>
#include <QTreeWidget>

namespace vestra {

std::optional<PickedCode> PickWarehouse()
{
    QPointer<TfrmPublicSearch> dialog = CreateForm<TfrmPublicSearch>();
    dialog->SetupSearch(QStringLiteral("仓库资料查询"), QStringLiteral("select dh,mc from ck "));
    // PickConfirmed is cleared before the dialog shows, so a confirmation left from an earlier
    // pick is not read as this one.
    PickConfirmed = false;
    forms::ShowModalForm(dialog);
    // A cancelled dialog, or a result that is absent, inactive or empty, yields nullopt; the name
    // is empty when the result has a single column.
    if (!PickConfirmed || !PickResult || !PickResult->isActive() || PickResult->isEmpty())
        return std::nullopt;
    return PickedCode{PickResult->field(0)->asString().trimmed(),
                      PickResult->fieldCount() > 1 ? PickResult->field(1)->asString() : QString()};
}

std::optional<QString> PickProductCode()
{
    const FormFactory factory = FindFormClass(QStringLiteral("Tfrmcpdasel"));
    // Nullopt when no form class is registered under that name.
    if (!factory)
        return std::nullopt;
    QPointer<TfrmBase> picker = factory(nullptr);
    PickConfirmed = false;
    forms::ShowModalForm(picker);
    if (!PickConfirmed || !PickResult || !PickResult->isActive() || PickResult->isEmpty())
        return std::nullopt;
    db::Field *item = PickResult->findField(QStringLiteral("item"));
    // A result without an item field also gives nullopt.
    return item ? std::optional<QString>(item->asString()) : std::nullopt;
}

std::optional<PickedCode> PickCategoryCode()
{
    const FormFactory factory = FindFormClass(QStringLiteral("Tfrmlbsel"));
    if (!factory)
        return std::nullopt;
    QPointer<TfrmBase> picker = factory(nullptr);
    // The picker closes accepted on the node chosen; it lives on until
    // control returns to the event loop.
    if (forms::ShowModalForm(picker) != QDialog::Accepted || !picker)
        return std::nullopt;
    // The tree is found by object name; when it is not found or has no current node, the pick
    // yields nullopt.
    const auto *tree = picker->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
    const QTreeWidgetItem *node = tree ? tree->currentItem() : nullptr;
    if (!node)
        return std::nullopt;
    return PickedCode{CategoryCodeOf(node), CategoryNameOf(node)};
}

std::optional<QDate> DateOfText(const QString &text)
{
    // Built once for all calls; the separated form takes -, / or . and one- or two-digit month and
    // day, while the compact form needs exactly eight digits.
    static const QRegularExpression parts(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString trimmed = text.trimmed();
    QRegularExpressionMatch match = parts.match(trimmed);
    if (!match.hasMatch())
        match = compact.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Digits that form no calendar date, such as month 13, give nullopt rather than an invalid
    // QDate.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

QString DateValue(const QDate &date)
{
    // Midnight of the day as text, the date in yyyy-MM-dd form followed by 00:00:00.
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

namespace {

// Enter in a condition box runs its pick.
class EnterPicks : public QObject {
public:
    // Parented to the box, the filter is destroyed with it.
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
                // Returning true consumes Enter, so neither the box nor its dialog sees it; other
                // keys pass on.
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
    // NoFocus keeps the button out of the tab order, so Tab moves from box to box.
    button->setFocusPolicy(Qt::NoFocus);
    // With the box as context, the connection ends when the box is destroyed.
    QObject::connect(button, &QToolButton::clicked, box, [pick] { forms::runGuarded(pick); });
    if (enterPicks)
        new EnterPicks(box, pick);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(2);
    // The box takes the row's spare width and the button keeps its own size.
    pair->addWidget(box, 1);
    pair->addWidget(button);
    grid->addWidget(label, row, column);
    grid->addLayout(pair, row, column + 1);
    return box;
}

QString RangeCondition(const QString &expression, const QString &from, const QString &to, bool prefix)
{
    const QString a = from.trimmed();
    const QString b = to.trimmed();
    const auto single = [&](const QString &value) -> QString {
        return prefix ? QStringLiteral(" and ") + expression + QStringLiteral(" like ") + db::QuotedStr(value + QLatin1Char('%'))
                      : QStringLiteral(" and ") + expression + QStringLiteral(" = ") + db::QuotedStr(value);
    };
    // Both bounds give an inclusive range and ignore prefix: from A and to C on expression x give
    // " and x >= 'A' and x <= 'C'".
    if (!a.isEmpty() && !b.isEmpty())
        return QStringLiteral(" and ") + expression + QStringLiteral(" >= ") + db::QuotedStr(a) + QStringLiteral(" and ")
               + expression + QStringLiteral(" <= ") + db::QuotedStr(b);
    // A single bound, from or to alike, goes through single: with prefix the value A gives " and x
    // like 'A%'", otherwise " and x = 'A'".
    if (!a.isEmpty())
        return single(a);
    if (!b.isEmpty())
        return single(b);
    return {};
}

QString CaptionText(const QString &text)
{
    // Whitespace-only text counts as empty; any other text is returned untrimmed.
    return text.trimmed().isEmpty() ? QStringLiteral("全部") : text;
}

} // namespace vestra
