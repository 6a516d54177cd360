/*
 * A toolbar of ten tool buttons, built from buttonInfo in the order of the Button enum so that
 * index i stands for Button(i). A click goes through runGuarded into run, which calls the dataset
 * command and then refreshes which buttons are enabled. setDataSource replaces the connections to
 * the source's stateChanged and dataChanged signals, and both end in updateButtons. m_source is a
 * QPointer, so a deleted source reads as null.
 */
#include "dbnavigator.h"
#include "platform/forms/messages.h"
#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this helper sits at file scope.
static void initIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace vestra::widgets {

namespace {

// name becomes the button's object name, icon the base name of its SVG resource, and hint its
// tooltip.
struct ButtonInfo {
    const char *name;
    const char *icon;
    const char *hint;
};

// In the order of DBNavigator::Button.
const ButtonInfo buttonInfo[] = {
    {"nbFirst", "first", "首条"},   {"nbPrior", "prior", "上条"},  {"nbNext", "next", "下条"},
    {"nbLast", "last", "尾条"},     {"nbInsert", "add", "新增"},   {"nbDelete", "delete", "删除"},
    {"nbEdit", "edit", "修改"},     {"nbPost", "save", "保存"},    {"nbCancel", "cancel", "取消"},
    {"nbRefresh", "refresh", "刷新"},
};

} // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    initIcons();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // button(which) relies on this loop appending the buttons in enum order.
    for (int i = 0; i < int(std::size(buttonInfo)); ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(buttonInfo[i].name));
        // The icon "first", for example, becomes ":/icons/first.svg".
        button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(buttonInfo[i].icon))));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(QString::fromUtf8(buttonInfo[i].hint));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus); // the grid keeps the cell being typed in
        connect(button, &QToolButton::clicked, this, [this, i] { forms::runGuarded([this, i] { run(Button(i)); }); });
        layout->addWidget(button);
        m_buttons.append(button);
    }
    layout->addStretch(1);
    updateButtons();
}

QToolButton *DBNavigator::button(Button which) const
{
    // at() expects a valid index; every enum value has a button appended by the constructor.
    return m_buttons.at(int(which));
}

void DBNavigator::setDataSource(db::DataSource *source)
{
    // The old connections are dropped first, so a previous source stops driving the buttons.
    disconnect(m_stateConnection);
    disconnect(m_dataConnection);
    m_source = source;
    if (source) {
        m_stateConnection = connect(source, &db::DataSource::stateChanged, this, &DBNavigator::updateButtons);
        // Changes to a single field are ignored; only a null field triggers an update.
        m_dataConnection = connect(source, &db::DataSource::dataChanged, this, [this](db::Field *field) {
            if (!field)
                updateButtons();
        });
    }
    updateButtons();
}

void DBNavigator::run(Button which)
{
    // run does not check whether the button is enabled; the state tests below guard each command
    // instead.
    db::DataSet *data = m_source ? m_source->dataSet() : nullptr;
    if (!data || !data->isActive())
        return;
    switch (which) {
    case Button::First: data->first(); break;
    case Button::Prior: data->prior(); break;
    case Button::Next: data->next(); break;
    case Button::Last: data->last(); break;
    case Button::Insert: data->insert(); break;
    case Button::Delete:
        if (!data->isEmpty() && forms::confirm(QStringLiteral("删除当前记录吗？")))
            data->deleteRecord();
        break;
    case Button::Edit:
        if (!data->isEmpty() && !data->isEditing())
            data->edit();
        break;
    case Button::Post:
        if (data->isEditing())
            data->post();
        break;
    case Button::Cancel:
        if (data->isEditing())
            data->cancel();
        break;
    case Button::Refresh:
        if (!data->isEditing())
            data->refresh();
        break;
    }
    // The button states are refreshed directly after every command as well as through the signals.
    updateButtons();
}

void DBNavigator::updateButtons()
{
    db::DataSet *data = m_source ? m_source->dataSet() : nullptr;
    const bool active = data && data->isActive();
    const bool editing = active && data->isEditing();
    const bool rows = active && !data->isEmpty();
    // atLast needs both the last fetched row and nothing more to fetch. At record 50 of 50 fetched
    // with more pending, Next and Last stay enabled.
    const bool atFirst = !rows || data->recNo() <= 1;
    const bool atLast = !rows || (data->recNo() >= data->fetchedCount() && !data->canFetchMore());
    button(Button::First)->setEnabled(rows && !editing && !atFirst);
    button(Button::Prior)->setEnabled(rows && !editing && !atFirst);
    button(Button::Next)->setEnabled(rows && !editing && !atLast);
    button(Button::Last)->setEnabled(rows && !editing && !atLast);
    button(Button::Insert)->setEnabled(active && !editing);
    button(Button::Delete)->setEnabled(rows && !editing);
    button(Button::Edit)->setEnabled(rows && !editing);
    button(Button::Post)->setEnabled(editing);
    button(Button::Cancel)->setEnabled(editing);
    button(Button::Refresh)->setEnabled(active && !editing);
}

} // namespace vestra::widgets
