#pragma once
#include <QList>
#include <QString>
#include <exception>
#include <stdexcept>
#include <functional>

class QDialog;
class QObject;

namespace vestra::forms {

// Every message box and confirmation of the program goes through this file,
// and so does every modal run: tests replace both with a MessageScript.

enum class MessageKind { Information, Warning, Error, Question };
// YesNoAll: 是, 否, 全部是, 全部否, for a question asked once per item of a series.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, YesNoAll };
enum class Answer { Ok, Cancel, Yes, No, YesToAll, NoToAll };

// The caption of refusals, results and most confirmations.
QString infoCaption(); // "提示"
// The caption of the default error box and of some confirmations.
QString applicationTitle();

// Shows one box and returns the button pressed (Ok for a plain message).
Answer showMessage(MessageKind kind, const QString &text, const QString &caption, Buttons buttons);

// Information box captioned "提示" with OK.
void ShowInfo(const QString &text);
void showWarning(const QString &text, const QString &caption = infoCaption());
void showError(const QString &text, const QString &caption = infoCaption());
// Yes/No question; true on Yes.
bool confirm(const QString &text, const QString &caption = infoCaption());
// OK/Cancel question; true on OK.
bool confirmOkCancel(const QString &text, const QString &caption = infoCaption());
// 是/否/取消 question.
Answer askYesNoCancel(const QString &text, const QString &caption = infoCaption());

// Thrown to stop an action with a message to the user, shown by the handler
// boundary once the action has unwound, so never while a unit of work holds
// its locks. The box is captioned "提示".
class Refusal : public std::exception {
public:
    explicit Refusal(QString text, MessageKind kind = MessageKind::Information)
        : m_text(std::move(text)), m_kind(kind)
    {
    }
    const QString &text() const { return m_text; }
    MessageKind kind() const { return m_kind; }
    const char *what() const noexcept override { return "refusal"; }

private:
    QString m_text;
    MessageKind m_kind;
};

// Thrown in tests when a box or modal window is attempted while a unit of
// work is open: a question there holds the unit's locks for as long as the
// user takes to answer.
class MessageInsideUnit : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The default error box for an exception no window handled: the error's text
// under the application's title. Abort stays silent; a Refusal shows its own box.
// `action` is the caption of the button or command that ran ("保存"): a
// server lost meanwhile is told as a lost connection, with that action to
// press again once the server is back.
void showException(std::exception_ptr error, const QString &action = {});
// Runs an event handler and shows whatever it throws; false when it threw.
bool runGuarded(const std::function<void()> &handler, const QString &action = {});

// Runs a dialog (or a window hosted in one) modally; returns its result.
int execModal(QDialog &dialog);

// An item view commits an editor's value into its record while the view
// still holds the editor. A box or modal window opened then runs an event
// loop that closes and destroys the editor under the view, which goes on
// using it. So no box or modal window opens inside such a commit: while an
// EditorCommit lives, a box that only informs is shown once the commit has
// finished, and work that asks or picks is queued with afterEditorCommit.
// A question or modal run inside a commit is a fault: it is warned about
// (and refused by a test's MessageScript).
class EditorCommit {
public:
    EditorCommit();
    ~EditorCommit();
    EditorCommit(const EditorCommit &) = delete;
    EditorCommit &operator=(const EditorCommit &) = delete;
    static bool active();
};

// Runs the action once the editor commit going on has finished, or at once
// (unguarded: what it throws goes to the caller) when none is. Queued actions run from the event loop one after another, in
// the order queued, each only when the one before has finished (its boxes
// and modal windows closed); each runs guarded (runGuarded), and one whose
// context object has gone is skipped.
void afterEditorCommit(QObject *context, std::function<void()> action);
// Queues the action behind the actions waiting, commit or not (an editor's
// Enter moves on to the next cell only after the checks of its value).
void queueAfterEditorCommits(QObject *context, std::function<void()> action);

// One box as it was shown.
struct ShownMessage {
    MessageKind kind;
    QString caption;
    QString text;
    Buttons buttons;
};

// Replaces the real boxes and modal loops while it lives (tests only): every
// box is recorded and answered from a queue, every modal run is handed to the
// next queued driver, which works the dialog and closes it. Nothing blocks.
// A question without a queued answer gets the negative one (No, Cancel) and is
// counted, and a modal run without a driver is rejected.
class MessageScript {
public:
    using ModalDriver = std::function<void(QDialog &)>;

    MessageScript();
    ~MessageScript();
    MessageScript(const MessageScript &) = delete;
    MessageScript &operator=(const MessageScript &) = delete;

    MessageScript &answer(Answer next);
    MessageScript &onModal(ModalDriver driver);
    // Like a real modal window, every box and modal run from now on takes
    // the activation from the window that had it and runs an event loop
    // (queued calls, deferred deletions) before it is answered or driven,
    // so faults that only a real modal loop shows (an editor destroyed under
    // the view still using it) show in tests too.
    MessageScript &runModalLoops(bool on = true);

    const QList<ShownMessage> &shown() const { return m_shown; }
    QStringList texts() const;
    void clear() { m_shown.clear(); }
    int unansweredQuestions() const { return m_unanswered; }
    // Boxes and modal runs refused because a unit of work was open.
    const QStringList &refusedInsideUnit() const { return m_refusedInsideUnit; }
    // Records the refusal and throws MessageInsideUnit.
    [[noreturn]] void refuseInsideUnit(const QString &what);
    int pendingAnswers() const { return int(m_answers.size()); }
    int pendingDrivers() const { return int(m_drivers.size()); }
    // Window titles of the dialogs run modally, in order.
    const QStringList &modalRuns() const { return m_modalRuns; }

private:
    friend Answer showMessage(MessageKind, const QString &, const QString &, Buttons);
    friend int execModal(QDialog &);
    Answer take(const ShownMessage &message);
    int drive(QDialog &dialog);
    // With runModalLoops: activates the window (a stand-in for a box when
    // null) and runs the event loop once; the returned guard gives the
    // activation back.
    std::function<void()> enterModalLoop(QDialog *dialog);

    QList<ShownMessage> m_shown;
    QList<Answer> m_answers;
    QList<ModalDriver> m_drivers;
    QStringList m_modalRuns;
    QStringList m_refusedInsideUnit;
    int m_unanswered = 0;
    bool m_modalLoops = false;
    MessageScript *m_previous = nullptr;
};

} // namespace vestra::forms
