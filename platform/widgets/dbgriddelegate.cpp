/*
 * Paints and edits the cells of a DBGrid. Bool fields that are not lookups go through the style,
 * so they keep their check box. Every other cell takes paintText: it fills the background, draws
 * the text from a TextRunCache (or elided text when it does not fit), then adds a focus frame.
 * createEditor picks the editor: a combo box for lookups, a date box for DateTime and a line edit
 * otherwise. setEditorData and setModelData choose their branch by the editor's widget type, so
 * they must stay in step with createEditor. setModelData records a refused commit on the grid and
 * defers the exception; editorEvent runs the base check-box toggle under runGuarded.
 */
#include "dbgriddelegate.h"
#include "datasetmodel.h"
#include "dbgrid.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPainter>

namespace vestra::widgets {

using db::FieldType;

namespace {

// Pixels kept free on each side of a cell's text: a 100-pixel cell leaves 90 pixels for text.
constexpr int TextMargin = 5;

// Returns the trailing action so the caller can connect its triggered signal. The icon is three
// dots at x 3.5, 8.0 and 12.5 and y 11 in a 16×16 picture, painted in the edit's text colour.
QAction *addEllipsisButton(QLineEdit *edit)
{
    QAction *button = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    button->setText(QStringLiteral("…"));
    button->setToolTip(QStringLiteral("选择"));
    // The action shows its text only without an icon on some styles: draw a
    // small "…" picture so the button is always visible.
    QPixmap picture(16, 16);
    // A new QPixmap has undefined contents, so it is cleared before the dots are drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(edit->palette().color(QPalette::Text));
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i)
        painter.drawEllipse(QPointF(3.5 + i * 4.5, 11.0), 1.3, 1.3);
    // Painting is ended before the pixmap is turned into the icon.
    painter.end();
    button->setIcon(QIcon(picture));
    return button;
}

} // namespace

// Runs are keyed by text for one font at a time, because a prepared layout depends on the font.
// The returned reference points into the hash and can be invalidated by the next insert or clear,
// so callers must use it before calling again.
const QStaticText &TextRunCache::run(const QString &text, const QFont &font)
{
    if (font != m_font) {
        m_runs.clear();
        m_font = font;
    }
    auto it = m_runs.find(text);
    if (it != m_runs.end())
        return *it;
    // When the cache reaches Capacity (4096) it drops every entry rather than evicting one.
    if (m_runs.size() >= Capacity)
        m_runs.clear(); // a long scroll through new values: start again
    QStaticText run(text);
    run.setTextFormat(Qt::PlainText);
    // The run is laid out now for the font, so drawStaticText does not lay it out again.
    run.prepare(QTransform(), font);
    return *m_runs.insert(text, run);
}

// The grid is the QObject parent and owns the delegate; m_grid is used to reach the model and the
// columns.
DBGridDelegate::DBGridDelegate(DBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void DBGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // fieldAt can return null, which leads to the text path. A lookup column over a Bool field
    // shows the list's text, not a check box.
    const db::Field *field = m_grid->dataModel()->fieldAt(index.column());
    if (field && field->type() == FieldType::Bool && !m_grid->dataModel()->columnSpec(index.column()).isLookup()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    paintText(painter, option, index);
}

// The fast path: two data() calls per cell and one laid-out text run.
void DBGridDelegate::paintText(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Disabled takes priority over the Active/Inactive choice.
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    // Unselected, non-alternate cells get no fill; the view's own background shows through.
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    else if (option.features & QStyleOptionViewItem::Alternate)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::AlternateBase));

    // An empty text skips only the text; the focus frame is still drawn.
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        const QRect area = option.rect.adjusted(TextMargin, 0, -TextMargin, 0);
        // A missing alignment reads as 0, which draws as left-aligned.
        const int alignment = index.data(Qt::TextAlignmentRole).toInt();
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QStaticText &run = m_runs.run(text, option.font);
        const QSizeF size = run.size();
        // Text that overflows is elided at the right and drawn left-aligned, keeping only the
        // vertical alignment bits. For example, a long right-aligned number is cut at its end.
        if (size.width() > area.width()) {
            const QString elided = option.fontMetrics.elidedText(text, Qt::ElideRight, area.width());
            painter->drawText(area, (alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft | Qt::TextSingleLine,
                              elided);
        } else {
            // QRect::right() is left + width - 1, hence the +1. With area left 5 and width 90,
            // right is 94, so a 40-pixel text starts at x 55.
            const qreal x = (alignment & Qt::AlignRight) ? area.right() + 1 - size.width() : area.left();
            const qreal y = area.top() + (area.height() - size.height()) / 2;
            painter->drawStaticText(QPointF(x, y), run);
        }
    }
    // The frame is a 1-pixel dotted rectangle at alpha 170. The -1 adjustment keeps its right and
    // bottom lines inside the cell.
    if (option.state & QStyle::State_HasFocus) {
        QColor frame = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Highlight);
        frame.setAlpha(170);
        painter->setPen(QPen(frame, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
}

// A null field gives no editor. For lookups, the combo lists every record of the list dataset,
// showing its display text and storing its key as item data. A missing key or display field, or an
// inactive list, leaves the combo empty; listDataSet is dereferenced without a check.
QWidget *DBGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const DataSetModel *model = m_grid->dataModel();
    const db::Field *field = model->fieldAt(index.column());
    if (!field)
        return nullptr;
    const DataSetColumn &spec = model->columnSpec(index.column());
    if (spec.isLookup()) {
        auto *box = new QComboBox(parent);
        const db::DataSet &list = *spec.listDataSet;
        const db::Field *key = list.findField(spec.listKeyField);
        const db::Field *shown = list.findField(spec.listField);
        if (key && shown && list.isActive())
            for (int row = 0; row < list.recordCount(); ++row)
                box->addItem(list.displayText(row, shown->index()), list.value(row, key->index()));
        return box;
    }
    switch (field->type()) {
    case FieldType::Bool:
        // Returning no editor leaves the Bool toggle to editorEvent.
        return nullptr; // toggled by a click on the check box
    case FieldType::DateTime: {
        auto *edit = new QDateEdit(parent);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return edit;
    }
    default:
        break;
    }
    // Whatever the base returns, the result is always a QLineEdit.
    auto *edit = qobject_cast<QLineEdit *>(QStyledItemDelegate::createEditor(parent, option, index));
    if (!edit)
        edit = new QLineEdit(parent);
    edit->setFrame(false); // a text too long for its field is refused when it is stored, never cut
    DBGridColumn *column = m_grid->column(index.column());
    // column() may return null. The column number is captured by value. The const_cast is needed
    // because createEditor is const while the signals are not. The order matters: commit first, so
    // the typed text is stored, then close, then emit, so the grid's handler sees the stored
    // value.
    if (column && column->isButtonEdit()) {
        QAction *button = addEllipsisButton(edit);
        const int columnNumber = index.column();
        auto *self = const_cast<DBGridDelegate *>(this);
        connect(button, &QAction::triggered, self, [self, edit, columnNumber] {
            // What was typed goes into the record before the window's picker runs.
            Q_EMIT self->commitData(edit);
            Q_EMIT self->closeEditor(edit, NoHint);
            self->m_grid->emitButtonClicked(columnNumber);
        });
    }
    return edit;
}

// When findData finds no key, the combo is set to index -1 and shows no selection. An invalid date
// falls back to today.
void DBGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        box->setCurrentIndex(box->findData(index.data(DataSetModel::LookupKeyRole)));
        return;
    }
    if (auto *edit = qobject_cast<QDateEdit *>(editor)) {
        const QDateTime at = index.data(DataSetModel::ValueRole).toDateTime();
        edit->setDate(at.isValid() ? at.date() : QDate::currentDate());
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

// A combo with no selection writes nothing. A date is stored at midnight. Any editor of another
// type is ignored.
void DBGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    QVariant value;
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        if (box->currentIndex() < 0)
            return;
        value = box->currentData();
    } else if (auto *edit = qobject_cast<QDateEdit *>(editor)) {
        value = QDateTime(edit->date(), QTime(0, 0));
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        value = edit->text();
    } else {
        return;
    }
    // The view still holds the editor: a refusal, and any box the field's
    // checks show, waits until the commit has finished.
    forms::EditorCommit commit;
    // The flag is cleared before each commit and set only when setData throws, so it reflects the
    // latest commit.
    m_grid->m_commitRefused = false;
    try {
        model->setData(index, value, Qt::EditRole);
    } catch (...) {
        m_grid->m_commitRefused = true;
        // The exception is captured in the lambda and rethrown inside the callback that
        // afterEditorCommit runs once the commit has finished.
        forms::afterEditorCommit(m_grid, [error = std::current_exception()] { std::rethrow_exception(error); });
    }
}

bool DBGridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    // Toggling a check box writes at once; a refusal shows the error box.
    bool handled = false;
    // handled stays false if the base call does not return normally.
    forms::runGuarded([&] { handled = QStyledItemDelegate::editorEvent(event, model, option, index); });
    return handled;
}

} // namespace vestra::widgets
