/*
 * Shows messages, questions and modal dialogs through one path each, which a MessageScript can
 * take over so that tests answer instead of a user. Before anything is shown, it checks that no
 * unit of work and no editor commit is open; under a script, either case throws. Actions that must
 * wait for editor commits go to a queue that the event loop drains later. runGuarded and
 * showException turn any exception into an error box, except an abort, which passes silently.
 */
#include "messages.h"
#include "accessiblenames.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <memory>
#include <QSpacerItem>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPushButton>
#include <QStringList>
#include <QtDebug>

namespace vestra::forms {

namespace {

// Top of a stack of scripts: each MessageScript keeps the one it replaced and restores it when
// destroyed.
MessageScript *installedScript = nullptr;

// --- Editor commits

int editorCommits = 0;

struct QueuedAction {
    QPointer<QObject> context;
    // Tells a null context given on purpose, whose action always runs, from a context that was
    // destroyed since, whose action is dropped.
    bool hadContext;
    std::function<void()> action;
};
QList<QueuedAction> queuedActions;
bool drainPosted = false;
bool draining = false;

// Runs the queued actions in order, one turn of the event loop after they were posted.
void drainQueuedActions()
{
    drainPosted = false;
    if (draining)
        return; // the outer run takes the new actions in turn
    draining = true;
    const auto done = qScopeGuard([] { draining = false; });
    while (!queuedActions.isEmpty()) {
        // Each action is taken off before it runs, so an action that queues more simply extends
        // this loop.
        const QueuedAction next = queuedActions.takeFirst();
        if (next.hadContext && !next.context)
            continue;
        // An action that throws shows its error box, and the drain goes on with the next one.
        runGuarded(next.action);
    }
}

void postDrain()
{
    // Without an application object nothing is posted; the actions wait until a later post.
    if (drainPosted || !QCoreApplication::instance())
        return;
    drainPosted = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &drainQueuedActions, Qt::QueuedConnection);
}

// A question or modal run cannot wait for the commit to finish: its caller
// needs the answer now.
void checkNoEditorCommit(MessageScript *script, const QString &what)
{
    if (!EditorCommit::active())
        return;
    qWarning("A question or modal window was opened inside an editor's commit: %s", qPrintable(what));
    if (script)
        script->refuseInsideUnit(what);
}

// Ok counts as positive, so confirmOkCancel is true only for Ok.
bool isPositive(Answer answer)
{
    return answer == Answer::Yes || answer == Answer::Ok || answer == Answer::YesToAll;
}

// Checks a scripted answer against the buttons the question has; for example, Ok for a YesNo
// question is false.
bool offers(Buttons buttons, Answer answer)
{
    switch (buttons) {
    case Buttons::Ok: return answer == Answer::Ok;
    case Buttons::OkCancel: return answer == Answer::Ok || answer == Answer::Cancel;
    case Buttons::YesNo: return answer == Answer::Yes || answer == Answer::No;
    case Buttons::YesNoCancel: return answer == Answer::Yes || answer == Answer::No || answer == Answer::Cancel;
    case Buttons::YesNoAll: return answer == Answer::Yes || answer == Answer::No || answer == Answer::YesToAll || answer == Answer::NoToAll;
    }
    return false;
}

// The safe way out of a question nobody answered.
Answer negativeAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoAll: return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel: return Answer::Cancel;
    }
    return Answer::Cancel;
}

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Standard buttons carry Chinese captions whether or not a translator is loaded.
void addButton(QMessageBox &box, QMessageBox::StandardButton button, const QString &text)
{
    box.addButton(button)->setText(text);
}

Answer runBox(MessageKind kind, const QString &text, const QString &caption, Buttons buttons)
{
    QMessageBox box(iconOf(kind), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    const bool hasOk = buttons == Buttons::Ok || buttons == Buttons::OkCancel;
    const bool hasYes = buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel || buttons == Buttons::YesNoAll;
    if (hasOk)
        addButton(box, QMessageBox::Ok, QStringLiteral("确定"));
    if (hasYes) {
        addButton(box, QMessageBox::Yes, QStringLiteral("是"));
        addButton(box, QMessageBox::No, QStringLiteral("否"));
    }
    if (buttons == Buttons::YesNoAll) {
        addButton(box, QMessageBox::YesToAll, QStringLiteral("全部是"));
        addButton(box, QMessageBox::NoToAll, QStringLiteral("全部否"));
    }
    if (buttons == Buttons::OkCancel || buttons == Buttons::YesNoCancel)
        addButton(box, QMessageBox::Cancel, QStringLiteral("取消"));
    // Only Ok and OkCancel have an Ok button; every other set has Yes.
    box.setDefaultButton(hasOk ? QMessageBox::Ok : QMessageBox::Yes);
    // A short text makes a narrow box whose title bar cuts the caption off
    // (window managers add the program's name to it): the box is made wide
    // enough for the whole title and the title bar's buttons.
    const QString displayName = QGuiApplication::applicationDisplayName();
    const QString title = displayName.isEmpty() ? caption : caption + QStringLiteral(" — ") + displayName;
    // Title width in the font of an MDI sub-window title bar, plus a fixed allowance.
    const int titleWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title) + 160;
    // A zero-height spacer in a new row spanning all columns forces that minimum width on the box.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                      1, grid->columnCount());

    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::YesToAll: return Answer::YesToAll;
    case QMessageBox::NoToAll: return Answer::NoToAll;
    // Cancel lands here too: for OkCancel and YesNoCancel, negativeAnswer gives Cancel.
    default: return negativeAnswer(buttons); // Escape or the close box
    }
}

// No box or modal window while a unit of work is open: the unit's locks
// would be held until the user answers. Tests refuse it outright.
void checkNoUnitOpen(MessageScript *script, const QString &what)
{
    if (!db::Connection::anyTransactionOpen())
        return;
    qWarning("A message box or modal window was opened inside a unit of work: %s", qPrintable(what));
    if (script)
        script->refuseInsideUnit(what);
}

} // namespace

QString infoCaption()
{
    return QStringLiteral("提示");
}

QString applicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    // Falls back to the application name when no display name is set.
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

Answer showMessage(MessageKind kind, const QString &text, const QString &caption, Buttons buttons)
{
    // An Ok-only message inside an editor commit is put off until the commit ends and reports Ok
    // at once; a question cannot wait, since its caller needs the answer.
    if (buttons == Buttons::Ok && EditorCommit::active()) {
        afterEditorCommit(nullptr, [=] { showMessage(kind, text, caption, buttons); });
        return Answer::Ok;
    }
    const ShownMessage message{kind, caption, text, buttons};
    // The checks come before the script: under a script a refusal throws, so that message is never
    // recorded as shown.
    checkNoUnitOpen(installedScript, text);
    checkNoEditorCommit(installedScript, text);
    if (installedScript)
        return installedScript->take(message);
    return runBox(kind, text, caption, buttons);
}

void ShowInfo(const QString &text)
{
    showMessage(MessageKind::Information, text, infoCaption(), Buttons::Ok);
}

void showWarning(const QString &text, const QString &caption)
{
    showMessage(MessageKind::Warning, text, caption, Buttons::Ok);
}

void showError(const QString &text, const QString &caption)
{
    showMessage(MessageKind::Error, text, caption, Buttons::Ok);
}

bool confirm(const QString &text, const QString &caption)
{
    // Escape or the close box gives No, so the result is false.
    return isPositive(showMessage(MessageKind::Question, text, caption, Buttons::YesNo));
}

bool confirmOkCancel(const QString &text, const QString &caption)
{
    return isPositive(showMessage(MessageKind::Question, text, caption, Buttons::OkCancel));
}

Answer askYesNoCancel(const QString &text, const QString &caption)
{
    return showMessage(MessageKind::Question, text, caption, Buttons::YesNoCancel);
}

void showException(std::exception_ptr error, const QString &action)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const db::Abort &) {
        return;
    } catch (const Refusal &refusal) {
        // A refusal is shown with its own kind under the info caption, not as an error.
        showMessage(refusal.kind(), refusal.text(), infoCaption(), Buttons::Ok);
        return;
    } catch (const db::DatabaseError &e) {
        text = e.message();
        const QString lost = db::lostConnectionMessage();
        // Only a lost connection whose text begins with the standard message gets that lead
        // replaced by the action-specific wording.
        if (e.category() == db::ErrorCategory::ConnectionLost && !action.isEmpty() && text.startsWith(lost))
            text.replace(0, lost.size(), db::lostConnectionMessage(action));
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("未知错误");
    }
    showError(text, applicationTitle());
}

bool runGuarded(const std::function<void()> &handler, const QString &action)
{
    try {
        handler();
        return true;
    } catch (...) {
        showException(std::current_exception(), action);
        return false;
    }
}

int execModal(QDialog &dialog)
{
    checkNoUnitOpen(installedScript, dialog.windowTitle());
    checkNoEditorCommit(installedScript, dialog.windowTitle());
    // Inputs are named before the run, so a scripted driver and a real user find the same names.
    NameInputsAfterLabels(&dialog);
    if (installedScript)
        return installedScript->drive(dialog);
    return dialog.exec();
}

EditorCommit::EditorCommit()
{
    // Commits nest: active() stays true while any EditorCommit object is alive.
    ++editorCommits;
}

EditorCommit::~EditorCommit()
{
    --editorCommits;
}

bool EditorCommit::active()
{
    return editorCommits > 0;
}

void afterEditorCommit(QObject *context, std::function<void()> action)
{
    // Outside a commit the action runs at once and is never queued.
    if (!EditorCommit::active()) {
        action();
        return;
    }
    queueAfterEditorCommits(context, std::move(action));
}

// Always queues, even outside a commit, so the action runs on a later turn of the event loop.
void queueAfterEditorCommits(QObject *context, std::function<void()> action)
{
    queuedActions.append(QueuedAction{context, context != nullptr, std::move(action)});
    postDrain();
}

// ---------------------------------------------------------------------------

MessageScript::MessageScript() : m_previous(installedScript)
{
    // Scripts nest, so they must be destroyed in reverse order of creation.
    installedScript = this;
}

MessageScript::~MessageScript()
{
    installedScript = m_previous;
}

MessageScript &MessageScript::answer(Answer next)
{
    // Answers are used one per question, in order; Ok-only messages use none.
    m_answers.append(next);
    return *this;
}

MessageScript &MessageScript::onModal(ModalDriver driver)
{
    // Drivers are used one per modal run, in order.
    m_drivers.append(std::move(driver));
    return *this;
}

QStringList MessageScript::texts() const
{
    // Includes Ok-only messages, in the order they were shown.
    QStringList result;
    for (const ShownMessage &message : m_shown)
        result.append(message.text);
    return result;
}

MessageScript &MessageScript::runModalLoops(bool on)
{
    m_modalLoops = on;
    return *this;
}

std::function<void()> MessageScript::enterModalLoop(QDialog *dialog)
{
    if (!m_modalLoops)
        return [] {};
    const QPointer<QWidget> previous = QApplication::activeWindow();
    std::shared_ptr<QDialog> standIn;
    QWidget *window = dialog;
    if (!window) {
        standIn = std::make_shared<QDialog>();
        standIn->setWindowTitle(QStringLiteral("MessageScript"));
        standIn->show();
        window = standIn.get();
    }
    QApplication::setActiveWindow(window);
    QEventLoop loop;
    // A zero timer ends the loop once the pending events have been handled.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    return [previous, standIn] {
        if (standIn)
            standIn->hide();
        if (previous)
            QApplication::setActiveWindow(previous);
    };
}

Answer MessageScript::take(const ShownMessage &message)
{
    // Recorded first, so texts() lists every message, answered or not.
    m_shown.append(message);
    const auto leave = enterModalLoop(nullptr);
    // Restores the active window on every return path below.
    const auto leaveLoop = qScopeGuard(leave);
    if (message.buttons == Buttons::Ok)
        return Answer::Ok;
    if (m_answers.isEmpty()) {
        ++m_unanswered;
        qWarning("MessageScript: unanswered question \"%s\"", qPrintable(message.text));
        return negativeAnswer(message.buttons);
    }
    const Answer answer = m_answers.takeFirst();
    // A mismatched answer is still used up: for example, Ok scripted for a YesNo question counts
    // as unanswered and gives No.
    if (!offers(message.buttons, answer)) {
        ++m_unanswered;
        qWarning("MessageScript: scripted answer does not fit \"%s\"", qPrintable(message.text));
        return negativeAnswer(message.buttons);
    }
    return answer;
}

void MessageScript::refuseInsideUnit(const QString &what)
{
    m_refusedInsideUnit.append(what);
    // Throwing keeps the caller from ever reaching the box or the dialog.
    throw MessageInsideUnit("message box or modal window inside a unit of work: " + what.toStdString());
}

int MessageScript::drive(QDialog &dialog)
{
    m_modalRuns.append(dialog.windowTitle());
    // Shown (offscreen in tests) so that show-time set-up runs as it would.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    const auto leaveLoop = qScopeGuard(enterModalLoop(&dialog));
    if (!m_drivers.isEmpty()) {
        const ModalDriver driver = m_drivers.takeFirst();
        driver(dialog);
    }
    // A dialog the driver left open is rejected, ending the run as cancelled; one closed by accept
    // or done keeps its result.
    if (dialog.isVisible())
        dialog.reject();
    return dialog.result();
}

} // namespace vestra::forms
