#include "appfixture.h"
#include "common/dbhelpers.h"
#include "common/programfolder.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "framework/udmlookup.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/settings/settings.h"
#include "app/vestraapplication.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>

namespace vestra::test {

struct AppFixture::Private {
    std::unique_ptr<settings::ScopedRegistryFile> registry;
};

AppFixture::AppFixture(const QString &backend) : AppFixture(backend, Options())
{
}

AppFixture::AppFixture(const QString &backend, Options options) : d(std::make_unique<Private>())
{
    QStandardPaths::setTestModeEnabled(true);
    VestraApplication::setUpLook();
    QApplication::setQuitOnLastWindowClosed(false);
    overrideProgramDataFolder(m_folder.path());
    d->registry = std::make_unique<settings::ScopedRegistryFile>(m_folder.filePath(QStringLiteral("registry.ini")));

    m_data = std::make_unique<SharedDataModule>(backend);
    CurrentConnectionString = m_data->database.connectionString();
    CurrentAccountSet = QStringLiteral("test");
    ConnectedOK = true;
    signInAs(QStringLiteral("admin"));
    // The login builds the lookup module; so does the fixture.
    createDMLookup();

    m_messages = std::make_unique<forms::MessageScript>();
    m_main = std::make_unique<TfrmMain>();
    m_main->setOpenDesktopOnShow(options.openDesktop);
    m_main->StartSession();
    if (options.showMainWindow) {
        m_main->show();
        processEvents();
    }
}

AppFixture::~AppFixture()
{
    // The frame and its children go without asking: a test's windows may
    // hold unsaved work nobody answers for.
    m_main.reset();
    processEvents();
    m_messages.reset();
    destroyDMLookup();
    m_data.reset();
    overrideProgramDataFolder(QString());
}

db::Connection &AppFixture::connection()
{
    return SharedConnection();
}

void AppFixture::signInAs(const QString &userNo, const QString &userName)
{
    CurrentUserNo = userNo;
    CurrentRightsHolder = userNo;
    CurrentUserName = userName;
    if (userName.isEmpty()) {
        const auto row = OpenSql(QStringLiteral("select mc from ygda where dh=") + db::QuotedStr(userNo));
        if (!row->isEmpty())
            CurrentUserName = row->fieldByName(QStringLiteral("mc"))->asString().trimmed();
    }
}

TfrmBase *AppFixture::openForm(const QString &formNo)
{
    QSet<TfrmBase *> before;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *form = qobject_cast<TfrmBase *>(widget))
            before.insert(form);
    }
    forms::runGuarded([&] { m_main->OpenForm(formNo); });

    TfrmBase *created = nullptr;
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *form = qobject_cast<TfrmBase *>(widget);
        if (form && !before.contains(form) && !form->isClosing())
            created = form;
    }
    if (created)
        return created;
    return qobject_cast<TfrmBase *>(forms::FindMdiChild(formNo));
}

QList<TfrmBase *> AppFixture::windowsNamed(const QString &name) const
{
    QList<TfrmBase *> found;
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *form = qobject_cast<TfrmBase *>(widget);
        if (form && form->objectName() == name && !form->isClosing())
            found.append(form);
    }
    return found;
}

QWidget *AppFixture::findWidget(const QString &name) const
{
    if (QWidget *child = forms::FindMdiChild(name))
        return child;
    const QList<TfrmBase *> found = windowsNamed(name);
    return found.isEmpty() ? nullptr : found.last();
}

bool AppFixture::clickButton(QWidget *window, const QString &objectName)
{
    if (!window)
        return false;
    auto *button = window->findChild<QAbstractButton *>(objectName);
    if (!button || !button->isEnabled())
        return false;
    if (window->isVisible() && !button->isVisibleTo(window))
        return false;
    forms::runGuarded([button] { button->click(); });
    return true;
}

void AppFixture::processEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace vestra::test
