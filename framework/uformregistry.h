#pragma once
#include "ufrmbase.h"
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace vestra {

class TfrmBase;

// Creates a window of one class; the parent may be null.
using FormFactory = std::function<TfrmBase *(QWidget *parent)>;

// The registry of window classes ("T" + form number, e.g. "Tfrmxsd"). Lookups
// ignore the case of letters, so "Tfrmusersec" finds "TfrmUsersec".
// Registering a name again replaces the earlier factory.
void RegisterFormClass(const QString &className, FormFactory factory);
// Registers class T under the name: its windows are made by CreateForm<T>.
template <typename T>
void RegisterFormClass(const QString &className)
{
    RegisterFormClass(className, [](QWidget *parent) -> TfrmBase * { return CreateForm<T>(parent); });
}
// The factory of the class, or an empty function when none is registered.
// Windows made by the factory have already run their start-up (FormCreate).
FormFactory FindFormClass(const QString &className);
// The registered class names, as they were registered (sorted).
QStringList RegisteredFormClasses();
// Forgets every class (tests).
void ClearFormClasses();

// The signed-in user's right to open the window of the form number: a rights
// row of CurrentUserNo with ponoff 1 (the window needs no forminfo row).
// Without it shows "打开…权限不足！" with the window's forminfo name and returns
// false. Every path that opens a window by form number asks this first: the
// dispatcher (menu, toolbar, desktop) and the windows opened on a record.
bool CheckOpenRight(const QString &formNo);

// The windows the signed-in user may open, by the rule CheckOpenRight asks
// (read once; form numbers compared without case, as the database does).
// The toolbar and the desktop show only the buttons of these windows.
class OpenRights {
public:
    static OpenRights ofCurrentUser();
    bool mayOpen(const QString &formNo) const { return m_forms.contains(formNo.toLower()); }

private:
    QSet<QString> m_forms;
};

// Opens a window by form number through the main window's dispatcher (rights
// check, one instance, modal or MDI). Windows of every subsystem call this;
// the main window installs the dispatcher. Without one it does nothing.
void OpenForm(const QString &formNo);
void SetFormDispatcher(std::function<void(const QString &formNo)> dispatcher);

} // namespace vestra
