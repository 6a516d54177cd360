#pragma once
#include "platform/db/datasource.h"
#include <QPointer>
#include <QWidget>

class QToolButton;

namespace vestra::widgets {

// A row of buttons that move through and edit the dataset of a data
// source: first, prior, next, last, insert, delete (after a question),
// edit, post, cancel and refresh. Each button is enabled only when its
// command makes sense in the dataset's state. Errors of a command go to the
// default error box.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum class Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

    explicit DBNavigator(QWidget *parent = nullptr);

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_source; }

    QToolButton *button(Button which) const;
    // Runs the button's command as a click would (also when it is disabled).
    void run(Button which);

private:
    void updateButtons();

    QPointer<db::DataSource> m_source;
    QList<QToolButton *> m_buttons;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_dataConnection;
};

} // namespace vestra::widgets
