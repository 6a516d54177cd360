#pragma once
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace vestra::widgets {

class DBGrid;

// Laid-out text of the cells painted lately. Grids repeat their values
// (names, colours, sizes, prices, dates), and a laid-out run draws several
// times faster than shaping the text again.
class TextRunCache {
public:
    const QStaticText &run(const QString &text, const QFont &font);

private:
    static constexpr int Capacity = 4096;
    QHash<QString, QStaticText> m_runs;
    QFont m_font;
};

// Paints and edits the cells of a DBGrid.
//
// Painting: plain text cells are drawn directly (background, text, focus
// frame) instead of through the style's full item layout, so a page of a
// long grid costs little more than its text; check boxes keep the style.
//
// Editing: a text box (limited to the field's size), a text box with a "…"
// button for button-edit columns, a list for lookup columns, a date box for
// dates; Bool cells toggle by clicking. A value the field refuses shows the
// error box and is not stored.
class DBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DBGridDelegate(DBGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    void paintText(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    DBGrid *m_grid;
    mutable TextRunCache m_runs;
};

} // namespace vestra::widgets
