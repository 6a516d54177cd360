#pragma once
#include "app/ufrmmain.h"
#include "framework/ufrmbase.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "shareddatamodule.h"
#include <QApplication>
#include <QTemporaryDir>
#include <memory>

namespace vestra::test {

// While one lives, Qt's warnings about item editors (commitData or
// closeEditor with an editor the view no longer holds) and a question or
// modal window opened inside an editor's commit fail the running test.
// Every AppFixture holds one.
class EditorWarningsFail {
public:
    EditorWarningsFail();
    ~EditorWarningsFail();
    EditorWarningsFail(const EditorWarningsFail &) = delete;
    EditorWarningsFail &operator=(const EditorWarningsFail &) = delete;
};

// The world of a window test: a fresh database on one backend, the data
// modules on it (DMPublic, DMLookup), the administrator signed in, and a main window built without
// splash or login (its menu built, the window classes registered). Every
// message box and modal run goes through messages(), so nothing blocks.
// Connect.ini, the registry store and the data folder are private temporary
// files; its end resets every run-time value. One fixture at a time.
class AppFixture {
public:
    struct Options {
        // Show the main window (offscreen in tests) so MDI children are visible.
        bool showMainWindow = true;
        // Let the first show open the desktop as the program does.
        bool openDesktop = false;
    };

    explicit AppFixture(const QString &backend);
    AppFixture(const QString &backend, Options options);
    ~AppFixture();
    AppFixture(const AppFixture &) = delete;
    AppFixture &operator=(const AppFixture &) = delete;

    TestDatabase &database() { return m_data->database; }
    // The shared connection (DMPublic's ADCNN).
    db::Connection &connection();
    TfrmMain &mainWindow() { return *m_main; }
    forms::MessageScript &messages() { return *m_messages; }

    // Makes another ygda user the current one (as a login would).
    void signInAs(const QString &userNo, const QString &userName = {});

    // Opens through the dispatcher, as a menu entry or a button would (errors
    // go to the default error box), and returns the window then live under
    // that name (the newest one), or null.
    TfrmBase *openForm(const QString &formNo);

    // The live window of that component name and class, MDI child or not.
    template <typename T = TfrmBase>
    T *findWindow(const QString &name) const
    {
        return qobject_cast<T *>(findWidget(name));
    }
    // The live windows named exactly so (several after a case mismatch).
    QList<TfrmBase *> windowsNamed(const QString &name) const;

    // Clicks the enabled button of that object name inside the window, as a
    // user would (the click's errors go to the default error box). False
    // when there is no such button or it is disabled or hidden.
    static bool clickButton(QWidget *window, const QString &objectName);

    // Lets deferred deletions and queued events run.
    static void processEvents();

private:
    QWidget *findWidget(const QString &name) const;

    QTemporaryDir m_folder;
    std::unique_ptr<SharedDataModule> m_data;
    std::unique_ptr<forms::MessageScript> m_messages;
    std::unique_ptr<TfrmMain> m_main;
    struct Private;
    std::unique_ptr<Private> d;
};

// A shop's partner codes S001 and K001 each used by both kinds: S001 is a
// supplier (供应商甲) and a customer (客户丙), K001 a customer (客户乙) and a
// supplier (厂商丁), the other kind's row stored first. Replaces every
// partner and rereads the partner lookup.
void sharePartnerCodes();

} // namespace vestra::test
