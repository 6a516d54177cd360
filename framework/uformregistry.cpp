/*
 * Keeps a process-wide registry of window factories keyed by class name without case. It checks
 * the signed-in user's right to open a form number against the rights table. Opening by form
 * number goes to a dispatcher the main window installs. Factories from FindFormClass wrap the
 * registered one, so each window runs ensureCreated before being returned.
 */
#include "uformregistry.h"
#include "ufrmbase.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include <QMap>

namespace vestra {

namespace {

// The registered spelling is kept so listings show names as written.
struct Entry {
    QString name; // as registered
    FormFactory factory;
};

// Keyed by the lower-case name: class names are looked up without case.
QMap<QString, Entry> &formClasses()
{
    static QMap<QString, Entry> classes;
    return classes;
}

} // namespace

void RegisterFormClass(const QString &className, FormFactory factory)
{
    // Registering a name in any case replaces the earlier entry, spelling included.
    formClasses().insert(className.toLower(), Entry{className, std::move(factory)});
}

FormFactory FindFormClass(const QString &className)
{
    const auto found = formClasses().constFind(className.toLower());
    // A registered but empty factory counts as not found.
    if (found == formClasses().constEnd() || !found->factory)
        return {};
    const FormFactory create = found->factory;
    // The wrapper holds its own copy of the factory, so registering the name again later does not
    // change it.
    return [create](QWidget *parent) {
        TfrmBase *form = create(parent);
        // A null window from the factory is returned as is.
        if (form)
            form->ensureCreated();
        return form;
    };
}

QStringList RegisteredFormClasses()
{
    QStringList names;
    for (const Entry &entry : formClasses())
        names.append(entry.name);
    names.sort(Qt::CaseInsensitive);
    return names;
}

void ClearFormClasses()
{
    formClasses().clear();
}

namespace {
// The open right: a rights row of the signed-in user with ponoff 1.
const char *const OpenRightRows = "select formno from yhqxb where ponoff=1 and groupno=:user";
}

OpenRights OpenRights::ofCurrentUser()
{
    OpenRights rights;
    // Form numbers are stored lower-cased, so mayOpen matches any case.
    const auto rows = OpenSql(QString::fromLatin1(OpenRightRows), {{QStringLiteral("user"), CurrentUserNo}});
    for (rows->first(); !rows->eof(); rows->next())
        rights.m_forms.insert(rows->fieldByName(QStringLiteral("formno"))->asString().toLower());
    return rights;
}

bool CheckOpenRight(const QString &formNo)
{
    // The same rights query narrowed to one form; when a row exists, forminfo is never read.
    if (ExistsSql(QString::fromLatin1(OpenRightRows) + QStringLiteral(" and formno=:form"),
                  {{QStringLiteral("form"), formNo}, {QStringLiteral("user"), CurrentUserNo}}))
        return true;
    const auto info = OpenSql(QStringLiteral("select name from forminfo where formno=:form"),
                              {{QStringLiteral("form"), formNo}});
    // Stored names may carry a stray line break.
    const QString caption = info->isEmpty() ? QString() : info->fieldByName(QStringLiteral("name"))->asString().trimmed();
    forms::ShowInfo(QStringLiteral("打开") + caption + QStringLiteral("权限不足！"));
    return false;
}

namespace {
std::function<void(const QString &)> &formDispatcher()
{
    static std::function<void(const QString &)> dispatcher;
    return dispatcher;
}
} // namespace

void SetFormDispatcher(std::function<void(const QString &formNo)> dispatcher)
{
    formDispatcher() = std::move(dispatcher);
}

void OpenForm(const QString &formNo)
{
    // With no dispatcher installed the call does nothing.
    if (formDispatcher())
        formDispatcher()(formNo);
}

} // namespace vestra
