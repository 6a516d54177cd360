#pragma once
#include <QList>
#include <QRect>
#include <QString>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QDialog;
class QWidget;

namespace vestra::forms {

// The window host: shows the program's windows either as MDI children of the
// main frame or modally in a dialog host, and answers the frame's questions
// about its children. A hosted window frees itself when it closes; the host
// follows it.

// The MDI area of the main frame, set by the main window when it is created
// (null clears it).
void SetMainMdiArea(QMdiArea *area);
QMdiArea *MainMdiArea();

// Shows the window as an MDI child of the main frame: a sub-window captioned
// with the window's title that keeps the window's minimum size, is closed when
// the window closes, and asks the window (once) when the user closes it.
// The sub-window is sized around the window, or takes the rectangle the window
// requested with SetWindowRect. Without a main frame the window is shown on its
// own. Returns the sub-window (null without a frame).
QMdiSubWindow *ShowAsMdiChild(QWidget *form);

// Maximized windows: while the active child is maximized, a child that
// opens or comes to the front is shown maximized as well (and the one before
// it restored behind it), and the frame's buttons of the maximized child sit
// in the main menu bar. Changes of a sub-window's geometry or flags go
// through this: they are made on the restored window, so they are what the
// user gets back on restoring it, and a maximized window stays maximized
// (resizing a maximized sub-window would leave it frameless at that size).
void ChangeRestored(QMdiSubWindow *sub, const std::function<void()> &change);

// Runs the window modally in a dialog host, through the message service's one
// modal function (so tests drive it). The dialog's close button and Escape ask
// the window; its result is the window's modal result (SetModalResult), else
// QDialog::Rejected. The window stays alive until control returns to the event
// loop, so the caller can still read it right after the run.
int ShowModalForm(QWidget *form);

// Ends the modal run of a hosted window with the given result: closes the
// window (which may still refuse).
void SetModalResult(QWidget *form, int result);
int ModalResultOf(const QWidget *form);

// A window that closes itself calls this once it has accepted closing, so its
// host closes too without asking again.
void FormClosed(QWidget *form);

// The window's rectangle as the user sees it: the sub-window's geometry in the
// MDI area, or the position and size of a dialog host or a top-level window.
QRect WindowRect(const QWidget *form);
// Moves and sizes the window's host, kept inside the MDI area or the screen and
// no smaller than the window's minimum size. Before the window is hosted the
// rectangle is remembered and applied when it is shown.
void SetWindowRect(QWidget *form, const QRect &rect);

// The hosts of a window, or null.
QMdiSubWindow *MdiHostOf(const QWidget *form);
QDialog *ModalHostOf(const QWidget *form);

// The open MDI child windows of the main frame, in the frame's order; windows
// that have closed are left out.
QList<QWidget *> MdiChildren();
// The child window with this object name (exact, case-sensitive), or null.
QWidget *FindMdiChild(const QString &name);
QWidget *ActiveMdiChild();
// Asks every child window to close, in order; one that refuses stays open and
// the others are still asked. True when all closed.
bool CloseAllMdiChildren();

} // namespace vestra::forms
