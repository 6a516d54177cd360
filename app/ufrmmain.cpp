/*
 * The main window's code builds a fixed toolbar, a twelve-panel status bar refreshed every 200 ms,
 * and a menu assembled from the rights rows of the signed-in rights holder. Every toolbar button,
 * menu entry and the desktop's start-up go through OpenForm, which checks the right, brings an
 * open child forward, runs a built-in command or creates the registered class. The constructor
 * builds the widgets and registers the dispatcher. FormCreate then runs splash and login, and
 * StartSession fills in the rest. The first show opens the desktop, and closing asks the children
 * before recording the sign-out.
 */
#include "ufrmmain.h"
#include "calculator.h"
#include "common/dbhelpers.h"
#include "common/guide.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "formclasses.h"
#include "framework/uformregistry.h"
#include "framework/ufrmbase.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/widgets/imagebutton.h"
#include "ufrmbegin.h"
#include "ufrmlogin.h"
#include "ufrmsystop.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

// Q_INIT_RESOURCE has to be used outside any namespace, so this file-scope helper does it and the
// constructor calls it.
static void initIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace vestra {

namespace {

// Set by the constructor and cleared by the destructor only while it still points to that window;
// instance() returns it.
TfrmMain *theMainWindow = nullptr;

// Compared with "T" plus the form number, so OpenForm("frmSysTop") gives exactly this name and the
// desktop gets the board handling in showForm.
const QString DesktopClass = QStringLiteral("TfrmSysTop");

// The form number a toolbar button opens (empty for the frame's commands).
constexpr const char *FormNoProperty = "formNo";

// The toolbar: button name, caption, picture, form number (empty for the
// two commands of the frame itself).
struct ToolButtonSpec {
    const char *name;
    const char *caption;
    const char *icon;
    const char *formNo;
};

// Table order is the left-to-right button order; buildToolbar wires ImgBtn9 and ImgBtn10 by name
// and turns each icon into ":/icons/<icon>.svg".
const ToolButtonSpec ToolButtons[] = {
    {"ImgBtn2", "商品档案", "product", "frmcpdawh"},
    {"ImgBtn3", "商品颜色尺码", "size-colour", "frmTMManager"},
    {"ImgBtn5", "商品库存", "stock", "frmcpkccx"},
    {"ImgBtn1", "入库单", "receipt", "frmrkd"},
    {"ImgBtn6", "调拨单", "transfer", "frmdbd"},
    {"ImgBtn4", "销售单", "sale", "frmxsd"},
    {"ImgBtn7", "盘点单", "stocktake", "frmKCPDD"},
    {"ImgBtn8", "调整单", "adjustment", "frmKCTZD"},
    {"ImgBtn9", "重新登录", "relogin", ""},
    {"ImgBtn10", "退出软件", "exit", ""},
};

// Where the toolbar puts a thin divider: after the product group and
// after the documents.
bool dividerAfter(const QString &name)
{
    // ImgBtn5 is the third button and ImgBtn8 the eighth, so the row splits into three groups: the
    // first three buttons, the five documents, and the two frame commands.
    return name == QLatin1String("ImgBtn5") || name == QLatin1String("ImgBtn8");
}

const char *const ContactLines = "衡衣服装鞋业管理软件 1.0\n技术支持：请联系本店系统管理员";

// The fixed texts of status panels 9 to 12.
const char *const ContactPanels[] = {"技术支持", "本店系统管理员", "版本", "1.0"};

// Captions stored with stray line breaks or blanks (one shipped menu name
// ends in a line break) are shown without them.
QString displayCaption(const QString &stored)
{
    // Only leading and trailing whitespace goes; breaks inside a caption stay.
    return stored.trimmed();
}

// The workstation's formats; a workstation set to another language gets the
// Chinese ones, as the rest of the interface is Chinese.
QLocale clockLocale()
{
    const QLocale system = QLocale::system();
    // Any Chinese system locale is kept with its own formats; any other language falls back to the
    // China locale.
    return system.language() == QLocale::Chinese ? system : QLocale(QLocale::Chinese, QLocale::China);
}

QString shortDateText(const QDate &date)
{
    return clockLocale().toString(date, QLocale::ShortFormat);
}

// The long time format without the time zone Qt adds to it.
QString longTimeText(const QTime &time)
{
    // For a format such as "HH:mm:ss t", removing every 't' and trimming leaves "HH:mm:ss".
    QString format = clockLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return clockLocale().toString(time, format.trimmed());
}

void bringToFront(QWidget *child)
{
    // A minimized host is restored rather than just shown, then made the area's active window so
    // it takes focus as well as the top position.
    if (QMdiSubWindow *host = forms::MdiHostOf(child)) {
        if (host->isMinimized())
            host->showNormal();
        else
            host->show();
        if (QMdiArea *area = host->mdiArea())
            area->setActiveSubWindow(host);
        host->raise();
    } else {
        child->show();
        child->raise();
    }
}

// The desktop board fills its frame while maximized and has its fixed size
// when restored. It follows the frame's state changes as they happen (the
// MDI area maximizes an activated window after announcing the activation).
class BoardFitter : public QObject {
public:
    // Parented to the board, so it is deleted with it; the board's maximum size at this moment is
    // taken as its restored size, and fit() matches the current state at once.
    BoardFitter(QMdiSubWindow *host, QWidget *board)
        : QObject(board), m_host(host), m_board(board), m_fixedSize(board->maximumSize())
    {
        host->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_host && event->type() == QEvent::WindowStateChange)
            fit();
        // The event is passed on, never consumed; the filter only reacts to it.
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        const bool maximized = m_host->isMaximized();
        const QSizePolicy::Policy policy = maximized ? QSizePolicy::Expanding : QSizePolicy::Fixed;
        // Lifting the cap to QWIDGETSIZE_MAX is what lets the Expanding policy fill the maximized
        // frame.
        m_board->setMaximumSize(maximized ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : m_fixedSize);
        m_board->setSizePolicy(policy, policy);
    }

    QMdiSubWindow *m_host;
    QWidget *m_board;
    QSize m_fixedSize;
};

} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    initIcons();
    theMainWindow = this;
    // The lambda goes through instance() instead of capturing this, so a dispatch after the window
    // is destroyed does nothing.
    SetFormDispatcher([](const QString &formNo) {
        if (TfrmMain *main = TfrmMain::instance())
            main->OpenForm(formNo);
    });
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("衡衣服装行业管理"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    resize(800, 446);
    setMinimumSize(640, 400);

    menuBar()->setObjectName(QStringLiteral("MMenu"));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Creates Panel1, which the layout adds on the next line.
    buildToolbar();
    layout->addWidget(Panel1);

    m_mdiArea = new QMdiArea(central);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    m_mdiArea->setBackground(QColor(0xe4, 0xe9, 0xef));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_mdiArea, 1);
    setCentralWidget(central);
    // Hands the area to the forms layer used for finding, activating and closing children; the
    // destructor withdraws it again.
    forms::SetMainMdiArea(m_mdiArea);

    // Must come before Timer1Timer runs, as the timer writes into statusPanels by index.
    buildStatusBar();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    Timer1->start();
    // Fills the panels at once rather than leaving them blank until the first timeout.
    Timer1Timer();
}

TfrmMain::~TfrmMain()
{
    // The children go first, while the frame they ask about still exists.
    delete m_mdiArea;
    m_mdiArea = nullptr;
    forms::SetMainMdiArea(nullptr);
    // Another main window may have registered itself since, so only this window's own registration
    // is cleared.
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

TfrmMain *TfrmMain::instance()
{
    return theMainWindow;
}

void TfrmMain::buildToolbar()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setStyleSheet(QStringLiteral(
        "QFrame#Panel1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #f3f6f9);"
        " border-bottom: 1px solid #d5dce4; }"
        "QFrame#toolDivider { background: #dde3ea; }"
        "QLabel#contactCaption { color: #6b7785; }"));
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(8, 4, 14, 4);
    row->setSpacing(2);

    for (const ToolButtonSpec &spec : ToolButtons) {
        auto *button = new widgets::ImageButton(Panel1);
        const QString name = QString::fromLatin1(spec.name);
        const QString formNo = QString::fromLatin1(spec.formNo);
        button->setObjectName(name);
        button->setCaption(QString::fromUtf8(spec.caption));
        button->setIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(spec.icon)));
        button->setIconSize(QSize(30, 30));
        button->setToolTip(button->caption());
        button->setFocusPolicy(Qt::NoFocus);
        // At least 76 pixels, or the button's own hint plus 8 when that is wider.
        button->setMinimumWidth(qMax(76, button->sizeHint().width() + 8));
        // Read back by showOpenableButtons; an empty number marks the frame's own commands.
        button->setProperty(FormNoProperty, formNo);
        if (name == QLatin1String("ImgBtn9"))
            connect(button, &QAbstractButton::clicked, this, &TfrmMain::NrestartClick);
        else if (name == QLatin1String("ImgBtn10"))
            connect(button, &QAbstractButton::clicked, this, &TfrmMain::NexitClick);
        else
            connect(button, &QAbstractButton::clicked, this, [this, formNo] { OpenForm(formNo); });
        row->addWidget(button);
        toolButtons.append(button);

        // Each divider sits between 6-pixel spacings and is created right after its button, so
        // Panel1's children list keeps toolbar order.
        if (dividerAfter(name)) {
            auto *divider = new QFrame(Panel1);
            divider->setObjectName(QStringLiteral("toolDivider"));
            divider->setFixedSize(1, 40);
            row->addSpacing(6);
            row->addWidget(divider, 0, Qt::AlignVCenter);
            row->addSpacing(6);
        }
    }
    // The stretch pushes the contact caption to the right edge.
    row->addStretch(1);

    contactCaption = new QLabel(QString::fromUtf8(ContactLines), Panel1);
    contactCaption->setObjectName(QStringLiteral("contactCaption"));
    contactCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(contactCaption);
}

void TfrmMain::showOpenableButtons()
{
    const OpenRights rights = OpenRights::ofCurrentUser();
    for (widgets::ImageButton *button : std::as_const(toolButtons)) {
        const QString formNo = button->property(FormNoProperty).toString();
        // The frame's own commands (re-login, exit) are always there.
        button->setVisible(formNo.isEmpty() || rights.mayOpen(formNo));
    }
    // A divider stands only between groups that show a button.
    bool shownBefore = false;
    QWidget *pending = nullptr;
    // Panel1's children come in creation order, which is toolbar order; the layout and the contact
    // label fall through both branches. Example: if ImgBtn2 shows and ImgBtn1 to ImgBtn8 otherwise
    // are hidden, the first divider becomes pending, the second is skipped, and ImgBtn9 shows the
    // first divider only.
    for (QObject *child : Panel1->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        if (qobject_cast<widgets::ImageButton *>(widget)) {
            if (widget->isHidden())
                continue;
            if (pending)
                pending->show();
            pending = nullptr;
            shownBefore = true;
        } else if (widget->objectName() == QLatin1String("toolDivider")) {
            widget->hide();
            // A divider is pending only after a shown button and only if none is pending yet, so a
            // row of dividers yields at most one.
            if (shownBefore && !pending)
                pending = widget;
        }
    }
    // An open desktop is given the same rights, so its buttons follow the toolbar's.
    if (auto *desktop = qobject_cast<TfrmSysTop *>(forms::FindMdiChild(QStringLiteral("frmSysTop"))))
        desktop->showOpenable(rights);
}

void TfrmMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    bar->setStyleSheet(QStringLiteral(
        "QStatusBar { background: #f3f6f9; border-top: 1px solid #d5dce4; }"
        "QStatusBar::item { border: none; }"
        "QLabel[panelRole=\"label\"] { color: #6b7785; padding: 2px 2px 2px 10px; }"
        "QLabel[panelRole=\"value\"] { color: #1f2d3d; padding: 2px 14px 2px 2px; }"
        "QLabel[panelRole=\"contact\"] { color: #6b7785; padding: 2px 6px; }"));

    // Labels and values alternate, so indices 1, 3, 5 and 7 are the operator, computer, date and
    // time values that Timer1Timer writes.
    const QString labels[] = {QStringLiteral(" 操作员"), QStringLiteral("机器名"), QStringLiteral("日期"),
                              QStringLiteral("时间")};
    const int valueWidths[] = {90, 130, 90, 80};
    for (int i = 0; i < 4; ++i) {
        auto *label = new QLabel(labels[i], bar);
        label->setProperty("panelRole", QStringLiteral("label"));
        auto *value = new QLabel(bar);
        value->setProperty("panelRole", QStringLiteral("value"));
        value->setMinimumWidth(valueWidths[i]);
        bar->addWidget(label);
        bar->addWidget(value);
        statusPanels << label << value;
    }
    // Permanent widgets sit at the right end; these become panels 9 to 12 in the list.
    for (int i = 0; i < 4; ++i) {
        auto *contact = new QLabel(QString::fromUtf8(ContactPanels[i]), bar);
        contact->setProperty("panelRole", QStringLiteral("contact"));
        bar->addPermanentWidget(contact);
        statusPanels << contact;
    }
    // Names the panels StatusPanel1 to StatusPanel12 in list order.
    for (int i = 0; i < statusPanels.size(); ++i)
        statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
}

void TfrmMain::Timer1Timer()
{
    const QDateTime now = QDateTime::currentDateTime();
    // All four values are rewritten on each tick, so a change of user after re-login shows within
    // 200 ms.
    statusPanels[1]->setText(CurrentUserName);
    statusPanels[3]->setText(ComputerName);
    statusPanels[5]->setText(shortDateText(now.date()));
    statusPanels[7]->setText(longTimeText(now.time()));
}

bool TfrmMain::FormCreate()
{
    {
        // The splash is destroyed at the end of this block, before the login dialog opens; its
        // result reaches here only through ConnectedOK.
        TfrmBegin splash(this);
        forms::execModal(splash);
    }
    // Without a connection the login is skipped and the test below ends start-up.
    if (ConnectedOK) {
        Tfrmlogin login(this);
        forms::execModal(login);
    }
    if (!ConnectedOK)
        return false;
    StartSession();
    return true;
}

void TfrmMain::StartSession()
{
    ComputerName = ReadComputerName();
    forms::runGuarded(RegisterFormClasses);
    forms::runGuarded([this] { showmenu(); });
    forms::runGuarded([this] { ReadSystemStartDate(); });
    // Refreshes the panels now that ComputerName has been read.
    Timer1Timer();
}

void TfrmMain::ReadSystemStartDate()
{
    const auto row = OpenSql(QStringLiteral("select * from xtcsb where dh='008'"));
    // With no such row SystemStartDate keeps the value it had.
    if (row->isEmpty())
        return;
    // The yyyymmdd text is rebuilt as yyyy-mm-dd; a value of six characters gives an empty day
    // part and so an invalid date.
    const QString code = row->fieldByName(QStringLiteral("csz"))->asString().trimmed();
    // A value that is no yyyymmdd date leaves the start date empty.
    const QDate date = QDate::fromString(code.mid(0, 4) + QLatin1Char('-') + code.mid(4, 2) + QLatin1Char('-')
                                             + code.mid(6, 2),
                                         QStringLiteral("yyyy-MM-dd"));
    // Only a valid date is assigned; anything else leaves SystemStartDate as it was.
    if (date.isValid())
        SystemStartDate = date;
}

QString ReadComputerName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("Unkown") : name;
}

// --- menu -------------------------------------------------------------------

void TfrmMain::showmenu()
{
    // The buttons follow the signed-in user's rights, as the menu does.
    showOpenableButtons();
    // Only rights switched on (ponoff=1) for the holder and joined to an existing forminfo row
    // take part; ordering by menu_order yields each heading before its entries.
    const auto rows = OpenSql(
        QStringLiteral("select F.formno,F.name,F.menu_order from yhqxb U left outer join forminfo F "
                       "on U.formno=F.formno where U.ponoff=1 and not(F.formno is null) and U.groupno=:holder "
                       "order by menu_order"),
        {{QStringLiteral("holder"), CurrentRightsHolder}});
    if (rows->isEmpty())
        return;

    // Everything of the previous menu goes, including the window list.
    for (QAction *action : menuBar()->actions()) {
        // Menus go with deleteLater because the re-login menu command reaches showmenu from inside
        // a triggered action of the very menu being removed.
        menuBar()->removeAction(action);
        if (QMenu *menu = action->menu())
            menu->deleteLater();
    }
    // The window-list actions belonged to the removed menu, so their records are dropped with it.
    m_windowMenu = nullptr;
    m_windowListActions.clear();

    QMenu *firstLevel = nullptr;
    QAction *secondLevel = nullptr;
    for (rows->first(); !rows->eof(); rows->next()) {
        const QString formNo = rows->fieldByName(QStringLiteral("formno"))->asString();
        const QString caption = displayCaption(rows->fieldByName(QStringLiteral("name"))->asString());
        // Level is (length + 1) / 3: codes of length 2, 5 and 8 give levels 1, 2 and 3; lengths 3
        // and 4 also give 1, and 0 or 1 give 0.
        const int level = int((rows->fieldByName(QStringLiteral("menu_order"))->asString().trimmed().length() + 1) / 3);

        if (level == 1) {
            auto *menu = new QMenu(caption, menuBar());
            menu->setObjectName(formNo);
            // The heading's action carries the number too, so menuItem finds headings as well as
            // entries.
            menu->menuAction()->setObjectName(formNo);
            menuBar()->addMenu(menu);
            firstLevel = menu;
            // Each heading takes the window list in turn: the last one keeps it.
            m_windowMenu = menu;
        } else if (level == 2) {
            // An entry before any heading has nowhere to go.
            if (!firstLevel)
                continue;
            // Owned by the heading menu, so it is deleted with the menu on the next rebuild.
            auto *action = new QAction(caption, firstLevel);
            action->setObjectName(formNo);
            if (formNo == QLatin1String("frmview"))
                action->setShortcut(Qt::Key_F5);
            else if (formNo == QLatin1String("frmhelpfile"))
                action->setShortcut(Qt::Key_F1);
            connect(action, &QAction::triggered, this, &TfrmMain::Menuopen);
            firstLevel->addAction(action);
            secondLevel = action;
        } else if (level == 3) {
            if (!secondLevel)
                continue;
            // The first third-level row turns the last second-level action into a submenu holder;
            // later rows reuse it.
            QMenu *submenu = secondLevel->menu();
            if (!submenu) {
                submenu = new QMenu(secondLevel->text(), firstLevel);
                submenu->setObjectName(secondLevel->objectName());
                secondLevel->setMenu(submenu);
            }
            auto *action = new QAction(caption, submenu);
            action->setObjectName(formNo);
            connect(action, &QAction::triggered, this, &TfrmMain::Menuopen);
            submenu->addAction(action);
        }
        // Other levels make no entry.
    }

    // Connected afresh each rebuild, since the window menu is a new object each time.
    if (m_windowMenu)
        connect(m_windowMenu, &QMenu::aboutToShow, this, &TfrmMain::fillWindowMenu);
}

QAction *TfrmMain::menuItem(const QString &formNo) const
{
    // Breadth-first walk over headings, entries and submenus.
    QList<QAction *> pending = menuBar()->actions();
    while (!pending.isEmpty()) {
        QAction *action = pending.takeFirst();
        // Window-list entries and their separator have empty names, so they are skipped and an
        // empty number never matches them.
        if (action->objectName() == formNo && !m_windowListActions.contains(action))
            return action;
        if (action->menu())
            pending += action->menu()->actions();
    }
    return nullptr;
}

void TfrmMain::Menuopen()
{
    // The component name set in showmenu is the form number.
    if (auto *action = qobject_cast<QAction *>(sender()))
        OpenForm(action->objectName());
}

void TfrmMain::fillWindowMenu()
{
    if (!m_windowMenu)
        return;
    // The window list is rebuilt each time the menu opens; old entries go with deleteLater.
    for (QAction *action : std::as_const(m_windowListActions)) {
        m_windowMenu->removeAction(action);
        action->deleteLater();
    }
    m_windowListActions.clear();

    const QList<QWidget *> children = forms::MdiChildren();
    if (children.isEmpty())
        return;
    // The separator is recorded too, so the next fill removes it with the entries.
    m_windowListActions.append(m_windowMenu->addSeparator());
    QWidget *active = forms::ActiveMdiChild();
    int number = 0;
    for (QWidget *child : children) {
        QMdiSubWindow *host = forms::MdiHostOf(child);
        const QString title = host ? host->windowTitle() : child->windowTitle();
        QAction *action = m_windowMenu->addAction(
            number < 9 ? QStringLiteral("&%1 %2").arg(number + 1).arg(title) : title);
        ++number;
        action->setCheckable(true);
        action->setChecked(child == active);
        // A window closed after the list was filled makes its entry do nothing.
        QPointer<QWidget> target(child);
        connect(action, &QAction::triggered, this, [target] {
            if (target)
                bringToFront(target);
        });
        m_windowListActions.append(action);
    }
}

// --- dispatcher -------------------------------------------------------------

void TfrmMain::OpenForm(const QString &formNo)
{
    // The right is checked before anything else, built-in commands included.
    if (!CheckOpenRight(formNo))
        return;
    QString caption;
    QString formModel;
    {
        // With no forminfo row the caption and model stay empty, so the window has no title and
        // opens as an MDI child.
        const auto info =
            OpenSql(QStringLiteral("select * from forminfo where formno=:formno"), {{QStringLiteral("formno"), formNo}});
        if (!info->isEmpty()) {
            caption = displayCaption(info->fieldByName(QStringLiteral("name"))->asString());
            formModel = info->fieldByName(QStringLiteral("formmodel"))->asString();
        }
    }

    // One instance per MDI child, found by its exact component name.
    if (QWidget *open = forms::FindMdiChild(formNo)) {
        bringToFront(open);
        return;
    }

    // A built-in command runs, then the class lookup below finds nothing.
    const bool builtIn = runBuiltIn(formNo);

    // Surrounding blanks are dropped only here: "frmrkd" gives "Tfrmrkd".
    const QString className = QStringLiteral("T") + formNo.trimmed();
    FormFactory factory;
    try {
        // A thrown lookup is reported as an unregistered class; a null result is handled below.
        factory = FindFormClass(className);
    } catch (const std::exception &) {
        forms::ShowInfo(formNo + QStringLiteral(" 类没有注册"));
        return;
    }
    if (!factory) {
        // An entry whose window this build does not have yet says so rather
        // than doing nothing.
        if (!builtIn)
            forms::ShowInfo(QStringLiteral("该功能尚未提供。"));
        return;
    }
    showForm(factory, className, caption, formModel);
}

void TfrmMain::showForm(const FormFactory &factory, const QString &className, const QString &caption,
                        const QString &formModel)
{
    // Created without a parent; a factory returning null ends the dispatch silently.
    TfrmBase *form = factory(nullptr);
    if (!form)
        return;
    form->setWindowTitle(caption);
    if (className == DesktopClass) {
        QMdiSubWindow *host = forms::ShowAsMdiChild(form);
        if (host) {
            // A fixed board in the top-left corner. It is maximized with the
            // others (all or none), so it has the button that restores it.
            forms::ChangeRestored(host, [host] {
                host->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                     | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
                host->move(0, 0);
            });
            // Parented to the form, so it lives as long as the board.
            new BoardFitter(host, form);
        }
        return;
    }
    // Only "fsNormal" opens modally; any other model, empty included, opens as an MDI child.
    if (formModel == QLatin1String("fsNormal"))
        forms::ShowModalForm(form);
    else
        forms::ShowAsMdiChild(form);
}

bool TfrmMain::runBuiltIn(const QString &formNo)
{
    if (formNo == QLatin1String("frmcloseallwindow"))
        NcloseallClick();
    else if (formNo == QLatin1String("frmclosewindow"))
        NclosedqckClick();
    else if (formNo == QLatin1String("frmexitsystem"))
        NexitClick();
    else if (formNo == QLatin1String("frmcacle"))
        StartCalculator();
    else if (formNo == QLatin1String("frmafreshlogin"))
        NrestartClick();
    else if (formNo == QLatin1String("frmHelpZT"))
        OpenGuide();
    else
        return false;
    // Every listed number runs its command and returns true, so OpenForm shows no "not provided"
    // message for it.
    return true;
}

// --- commands of the frame --------------------------------------------------

void TfrmMain::NcloseallClick()
{
    forms::CloseAllMdiChildren();
}

void TfrmMain::NclosedqckClick()
{
    QWidget *active = forms::ActiveMdiChild();
    if (!active)
        return;
    // The MDI host is closed rather than the form, so the frame goes with the window.
    if (QMdiSubWindow *host = forms::MdiHostOf(active))
        host->close();
    else
        active->close();
}

void TfrmMain::NexitClick()
{
    // The question comes first; a cancel leaves every window untouched.
    if (!forms::confirmOkCancel(QStringLiteral("您确定要退出系统吗？")))
        return;
    // Each window is asked once: one that stays open keeps the program open.
    if (!forms::CloseAllMdiChildren())
        return;
    // Triggers closeEvent, whose FormCloseQuery finds no children left and records the sign-out.
    close();
}

void TfrmMain::NrestartClick()
{
    // Saved because the login dialog can switch the connection profile and so change these globals
    // even when no login follows.
    const QString previousString = CurrentConnectionString;
    const QString previousAccountSet = CurrentAccountSet;
    const QString previousDatabase = CurrentDatabase;
    bool loggedIn = false;
    {
        Tfrmlogin login(this);
        // Success needs both an accepted dialog and ConnectedOK.
        loggedIn = forms::execModal(login) == QDialog::Accepted && ConnectedOK;
        // Whatever the outcome, the session starts over; a login that did
        // not complete leaves the previous user's values.
        forms::CloseAllMdiChildren();
    }
    // Only a changed connection string needs the way back; an unchanged one is still the live
    // connection.
    if (!loggedIn && CurrentConnectionString != previousString)
        returnToAccountSet(previousString, previousAccountSet, previousDatabase);
    // Rebuilds the menu and the buttons for whichever rights holder is current now.
    showmenu();
    // The desktop comes back for whoever is signed in now.
    if (m_openDesktopOnShow && !CurrentUserNo.isEmpty())
        forms::runGuarded([this] { OpenForm(QStringLiteral("frmSysTop")); });
}

void TfrmMain::returnToAccountSet(const QString &connectionString, const QString &accountSet,
                                  const QString &database)
{
    // A login cancelled after choosing another account set: the previous user
    // goes on where they were signed in, not on the other database.
    CurrentConnectionString = connectionString;
    CurrentAccountSet = accountSet;
    CurrentDatabase = database;
    try {
        // The connection is opened before it is handed over; if open throws, DMPublic is not given
        // it.
        auto previous = std::make_unique<db::Connection>(connectionString);
        previous->open();
        DMPublic->useConnection(std::move(previous));
        // The lookup module is rebuilt to follow the restored connection.
        RecreateLookupModule();
    } catch (const db::DatabaseError &error) {
        // Not reachable again: nobody stays signed in on the other database.
        CurrentUserNo.clear();
        CurrentUserName.clear();
        CurrentRightsHolder.clear();
        forms::showError(QStringLiteral("无法重新连接帐套“%1”，请重新登录。\n%2").arg(accountSet, error.message()));
    }
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show opens the desktop; showing the window again does not.
    if (m_shown)
        return;
    m_shown = true;
    // Deferred to the event loop so the desktop opens into a frame that is already on screen.
    if (m_openDesktopOnShow)
        QTimer::singleShot(0, this, &TfrmMain::FormShow);
}

void TfrmMain::FormShow()
{
    forms::runGuarded([this] { OpenForm(QStringLiteral("frmSysTop")); });
}

bool TfrmMain::FormCloseQuery()
{
    // A child that refuses keeps the frame open and no sign-out is written.
    if (!forms::CloseAllMdiChildren())
        return false;
    RecordSignOut();
    return true;
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    bool canClose = false;
    // Run guarded so that a thrown error leaves canClose false and the window stays open.
    forms::runGuarded([&] { canClose = FormCloseQuery(); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}

} // namespace vestra
