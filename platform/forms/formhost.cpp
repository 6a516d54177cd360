#include "formhost.h"
#include "messages.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QVariant>

namespace vestra::forms {

namespace {

// Marks on the hosted window (dynamic properties, so any QWidget can be hosted).
constexpr const char *ClosedMark = "vestraFormClosed";
constexpr const char *ModalResultMark = "vestraModalResult";
constexpr const char *RequestedRectMark = "vestraRequestedRect";

QPointer<QMdiArea> mainArea;

bool hasClosed(const QWidget *form)
{
    return form->property(ClosedMark).toBool();
}

// Keeps a rectangle inside the available area and no smaller than the minimum.
QRect keptInside(QRect rect, const QRect &area, const QSize &minimum)
{
    QSize size = rect.size().expandedTo(minimum);
    if (area.isValid()) {
        size = size.boundedTo(area.size()).expandedTo(minimum);
        const int left = qBound(area.left(), rect.left(), qMax(area.left(), area.right() + 1 - size.width()));
        const int top = qBound(area.top(), rect.top(), qMax(area.top(), area.bottom() + 1 - size.height()));
        rect.moveTo(left, top);
    }
    rect.setSize(size);
    return rect;
}

QRect screenAreaFor(const QWidget *widget)
{
    const QScreen *screen = widget->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The dialog host of a modal run. Closing it asks the window; the window
// closing ends the run.
class FormDialog : public QDialog {
public:
    FormDialog(QWidget *form, QWidget *owner) : QDialog(owner), m_form(form)
    {
        setWindowTitle(form->windowTitle());
        setWindowIcon(form->windowIcon());
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        const QSize designSize = form->size();
        // The control the window chose for the first keystroke keeps the
        // focus through the move into the host (which clears it).
        const QPointer<QWidget> focus = form->focusWidget();
        layout->addWidget(form);
        // A window hidden before it was handed over would leave an empty host.
        form->setVisible(true);
        if (focus && form->isAncestorOf(focus))
            focus->setFocus(Qt::OtherFocusReason);
        form->installEventFilter(this);
        resize(designSize.expandedTo(form->minimumSize()));
    }

    // Called when the window has agreed to close by itself.
    void formClosed() { finish(); }

    void done(int result) override
    {
        if (m_finished)
            return;
        m_requested = result;
        if (m_form && !hasClosed(m_form) && !m_form->close())
            return; // the window refused: the run goes on
        finish();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_form && event->type() == QEvent::WindowTitleChange)
            setWindowTitle(m_form->windowTitle());
        return QDialog::eventFilter(watched, event);
    }

private:
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        const QVariant chosen = m_form ? m_form->property(ModalResultMark) : QVariant();
        QDialog::done(chosen.isValid() ? chosen.toInt() : m_requested);
    }

    QPointer<QWidget> m_form;
    int m_requested = QDialog::Rejected;
    bool m_finished = false;
};

QMdiSubWindow *liveHost(QMdiSubWindow *sub)
{
    if (!sub || !sub->widget() || hasClosed(sub->widget()))
        return nullptr;
    return sub;
}

} // namespace

namespace {
void growShrunkWindows(QMdiArea *area);

// Watches the frame's size for the windows that had to give some of theirs up.
class AreaGrowth : public QObject {
public:
    explicit AreaGrowth(QMdiArea *area) : QObject(area), m_area(area) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            growShrunkWindows(m_area);
        return false;
    }

private:
    QMdiArea *m_area;
};
} // namespace

void SetMainMdiArea(QMdiArea *area)
{
    mainArea = area;
    constexpr char WatchedMark[] = "vestraGrowthWatched";
    if (area && !area->property(WatchedMark).toBool()) {
        area->setProperty(WatchedMark, true);
        area->viewport()->installEventFilter(new AreaGrowth(area));
    }
}

QMdiArea *MainMdiArea()
{
    return mainArea.data();
}

QMdiSubWindow *MdiHostOf(const QWidget *form)
{
    if (!form)
        return nullptr;
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    return sub && sub->widget() == form ? sub : nullptr;
}

QDialog *ModalHostOf(const QWidget *form)
{
    return form ? dynamic_cast<FormDialog *>(form->parentWidget()) : nullptr;
}

namespace {

// A window that gave up some of its size keeps what it was designed with:
// the host's size and the minimums of the host and of the window inside.
constexpr char ShrunkFromMark[] = "vestraShrunkFrom";
constexpr char ShrunkHostMinimumMark[] = "vestraShrunkHostMinimum";
constexpr char ShrunkFormMinimumMark[] = "vestraShrunkFormMinimum";

// A child window opens whole inside the frame: one designed larger than the
// room there is gives up some of its size (its minimum too), and one placed
// partly outside moves in, so its right edge, bottom and close box are in reach.

void keepInsideArea(QMdiSubWindow *sub, QMdiArea *area, const QSize &frame)
{
    const QSize room = area->viewport()->size();
    if (room.isEmpty())
        return;
    QSize size = sub->size();
    if (size.width() > room.width() || size.height() > room.height()) {
        if (!sub->property(ShrunkFromMark).isValid()) {
            sub->setProperty(ShrunkFromMark, size);
            sub->setProperty(ShrunkHostMinimumMark, sub->minimumSize());
            if (QWidget *form = sub->widget())
                sub->setProperty(ShrunkFormMinimumMark, form->minimumSize());
        }
        if (QWidget *form = sub->widget())
            form->setMinimumSize(form->minimumSize().boundedTo(room - frame));
        sub->setMinimumSize(sub->minimumSize().boundedTo(room));
        size = size.boundedTo(room);
        sub->resize(size);
    }
    const QPoint at(qBound(0, sub->x(), room.width() - size.width()), qBound(0, sub->y(), room.height() - size.height()));
    if (at != sub->pos())
        sub->move(at);
}

// What the sub-window's title bar and border add to the window inside.
QSize frameExtent(const QMdiSubWindow *sub)
{
    QMargins margins = sub->contentsMargins();
    if (const QLayout *layout = sub->layout())
        margins += layout->contentsMargins();
    return QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// The main window opens small and reaches its final size only later (a
// window manager maximizes it after the first windows have opened): a window
// that gave up some of its size then takes it back, as far as the frame
// allows. A maximized or minimized one waits until the frame changes again
// while it is restored.
void growShrunkWindows(QMdiArea *area)
{
    const QSize room = area->viewport()->size();
    if (room.isEmpty())
        return;
    for (QMdiSubWindow *sub : area->subWindowList()) {
        const QSize designed = sub->property(ShrunkFromMark).toSize();
        if (!designed.isValid() || sub->isMaximized() || sub->isMinimized())
            continue;
        const QSize target = designed.boundedTo(room).expandedTo(sub->size());
        sub->setMinimumSize(sub->property(ShrunkHostMinimumMark).toSize().boundedTo(room));
        if (QWidget *form = sub->widget())
            form->setMinimumSize(sub->property(ShrunkFormMinimumMark).toSize().boundedTo(room - frameExtent(sub)));
        if (target != sub->size())
            sub->resize(target);
        const QPoint at(qBound(0, sub->x(), room.width() - target.width()), qBound(0, sub->y(), room.height() - target.height()));
        if (at != sub->pos())
            sub->move(at);
        if (target == designed) {
            sub->setProperty(ShrunkFromMark, QVariant());
            sub->setProperty(ShrunkHostMinimumMark, QVariant());
            sub->setProperty(ShrunkFormMinimumMark, QVariant());
        }
    }
}

} // namespace

QMdiSubWindow *ShowAsMdiChild(QWidget *form)
{
    QMdiArea *area = MainMdiArea();
    if (!area) {
        const QVariant requested = form->property(RequestedRectMark);
        if (requested.isValid())
            SetWindowRect(form, requested.toRect());
        form->show();
        return nullptr;
    }
    const QSize designSize = form->size().expandedTo(form->minimumSize());
    const QVariant requested = form->property(RequestedRectMark);
    form->setProperty(RequestedRectMark, QVariant());

    auto *sub = new QMdiSubWindow;
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWidget(form);
    sub->setWindowTitle(form->windowTitle());
    sub->setWindowIcon(form->windowIcon());
    area->addSubWindow(sub);
    // A window freed without closing (or without telling) takes its host along.
    QObject::connect(form, &QObject::destroyed, sub, [sub] { sub->deleteLater(); });

    sub->show();
    // While the active window is maximized the area shows the new one
    // maximized too; the size and place set here are those it takes when
    // the user restores it.
    ChangeRestored(sub, [&] {
        // The frame's extent is known once shown: size the host around the
        // window. It is read from the margins, as the window inside may not
        // have been laid out again yet after restoring.
        const QSize frame = frameExtent(sub);
        sub->resize(designSize + frame);
        keepInsideArea(sub, area, frame);
        if (requested.isValid())
            SetWindowRect(form, requested.toRect());
    });
    return sub;
}

void ChangeRestored(QMdiSubWindow *sub, const std::function<void()> &change)
{
    const bool maximized = sub->isMaximized();
    const bool visible = sub->isVisible();
    if (maximized)
        sub->showNormal();
    change();
    // A change of the window flags hides the sub-window.
    if (visible && !sub->isVisible())
        sub->show();
    if (maximized)
        sub->showMaximized();
}

int ShowModalForm(QWidget *form)
{
    const QPointer<QWidget> hosted = form;
    const QVariant requested = form->property(RequestedRectMark);
    form->setProperty(RequestedRectMark, QVariant());
    form->setProperty(ModalResultMark, QVariant());
    QWidget *owner = MainMdiArea() ? MainMdiArea()->window() : QApplication::activeWindow();

    int result = QDialog::Rejected;
    {
        FormDialog dialog(form, owner);
        if (requested.isValid())
            SetWindowRect(form, requested.toRect());
        result = execModal(dialog);
        // The window outlives its host until the event loop runs again, as a
        // closed window does, so the caller can still read it.
        if (hosted && hosted->parentWidget() == &dialog) {
            hosted->removeEventFilter(&dialog);
            hosted->hide();
            hosted->setParent(nullptr);
        }
    }
    if (hosted)
        hosted->deleteLater();
    return result;
}

void SetModalResult(QWidget *form, int result)
{
    form->setProperty(ModalResultMark, result);
    if (!form->close())
        form->setProperty(ModalResultMark, QVariant());
}

int ModalResultOf(const QWidget *form)
{
    const QVariant chosen = form->property(ModalResultMark);
    return chosen.isValid() ? chosen.toInt() : int(QDialog::Rejected);
}

void FormClosed(QWidget *form)
{
    form->setProperty(ClosedMark, true);
    if (QMdiSubWindow *sub = MdiHostOf(form))
        sub->close(); // returns at once when the host itself started the close
    else if (auto *dialog = dynamic_cast<FormDialog *>(ModalHostOf(form)))
        dialog->formClosed();
}

QRect WindowRect(const QWidget *form)
{
    if (const QMdiSubWindow *sub = MdiHostOf(form))
        return sub->geometry();
    if (const QDialog *dialog = ModalHostOf(form))
        return QRect(dialog->pos(), dialog->size());
    if (form->isWindow())
        return QRect(form->pos(), form->size());
    return form->geometry();
}

void SetWindowRect(QWidget *form, const QRect &rect)
{
    if (QMdiSubWindow *sub = MdiHostOf(form)) {
        const QWidget *viewport = sub->mdiArea() ? sub->mdiArea()->viewport() : nullptr;
        const QRect area = viewport ? viewport->rect() : QRect();
        ChangeRestored(sub, [&] {
            const QRect kept = keptInside(rect, area, sub->minimumSizeHint().expandedTo(sub->minimumSize()));
            sub->move(kept.topLeft());
            sub->resize(kept.size());
        });
        return;
    }
    QWidget *window = ModalHostOf(form);
    if (!window && form->isWindow() && form->isVisible())
        window = form;
    if (!window) {
        // Not shown yet: the host applies it.
        form->setProperty(RequestedRectMark, rect);
        return;
    }
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    const QRect kept = keptInside(rect, screenAreaFor(window), minimum);
    window->move(kept.topLeft());
    window->resize(kept.size());
}

QList<QWidget *> MdiChildren()
{
    QList<QWidget *> children;
    if (!mainArea)
        return children;
    for (QMdiSubWindow *sub : mainArea->subWindowList(QMdiArea::CreationOrder)) {
        if (liveHost(sub))
            children.append(sub->widget());
    }
    return children;
}

QWidget *FindMdiChild(const QString &name)
{
    for (QWidget *child : MdiChildren()) {
        if (child->objectName() == name)
            return child;
    }
    return nullptr;
}

QWidget *ActiveMdiChild()
{
    if (!mainArea)
        return nullptr;
    QMdiSubWindow *sub = liveHost(mainArea->currentSubWindow());
    return sub ? sub->widget() : nullptr;
}

bool CloseAllMdiChildren()
{
    QList<QPointer<QWidget>> children;
    for (QWidget *child : MdiChildren())
        children.append(child);
    bool allClosed = true;
    for (const QPointer<QWidget> &child : children) {
        if (!child || hasClosed(child))
            continue;
        QMdiSubWindow *sub = MdiHostOf(child);
        const bool closed = sub ? sub->close() : child->close();
        allClosed = allClosed && closed;
    }
    return allClosed;
}

} // namespace vestra::forms
