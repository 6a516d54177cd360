/*
 * Starts a full copy of the application for tests. The constructor points program data and the
 * settings registry at the fixture's own folder, opens a shared data module on the given backend,
 * sets the session globals as a login would, builds the lookup module and starts the main frame's
 * session. A process-wide message handler turns Qt's item-editor warnings into test failures. It
 * is counted, so overlapping fixtures install it only once. Teardown runs in reverse order, and
 * helpers find forms by comparing the widget list before and after an open.
 */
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
#include <QTest>

namespace vestra::test {

namespace {

// The handler that was in place before the first EditorWarningsFail; it is put back when the last
// one is destroyed.
QtMessageHandler handlerBefore = nullptr;
// Counts the EditorWarningsFail objects that are alive. Only the first one installs the handler
// and only the last one restores it, so nesting never chains failOnEditorWarnings onto itself.
int handlerInstalls = 0;

// Qt's warnings about item editors (an editor committed or closed after the
// view let go of it) and a box opened inside an editor's commit are faults
// of the window under test, which a plain build may not survive.
void failOnEditorWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg
        && (text.contains(QLatin1String("commitData")) || text.contains(QLatin1String("closeEditor"))
            || text.contains(QLatin1String("does not belong to this view"))
            || text.contains(QLatin1String("inside an editor's commit"))))
        QTest::qFail(qPrintable(QStringLiteral("Qt warned about an item editor: ") + text),
                     context.file ? context.file : __FILE__, context.file ? context.line : __LINE__);
    // Every message, whether it failed the test or not, still reaches the earlier handler and is
    // logged as before.
    if (handlerBefore)
        handlerBefore(type, context, text);
}

} // namespace

EditorWarningsFail::EditorWarningsFail()
{
    if (handlerInstalls++ == 0)
        handlerBefore = qInstallMessageHandler(failOnEditorWarnings);
}

EditorWarningsFail::~EditorWarningsFail()
{
    if (--handlerInstalls == 0)
        qInstallMessageHandler(handlerBefore);
}

struct AppFixture::Private {
    std::unique_ptr<settings::ScopedRegistryFile> registry;
    std::unique_ptr<EditorWarningsFail> editorWarnings;
};

AppFixture::AppFixture(const QString &backend) : AppFixture(backend, Options())
{
}

AppFixture::AppFixture(const QString &backend, Options options) : d(std::make_unique<Private>())
{
    // Installed first, so warnings raised while the look, the data and the main frame are built
    // already fail the test.
    d->editorWarnings = std::make_unique<EditorWarningsFail>();
    QStandardPaths::setTestModeEnabled(true);
    VestraApplication::setUpLook();
    QApplication::setQuitOnLastWindowClosed(false);
    overrideProgramDataFolder(m_folder.path());
    d->registry = std::make_unique<settings::ScopedRegistryFile>(m_folder.filePath(QStringLiteral("registry.ini")));

    m_data = std::make_unique<SharedDataModule>(backend);
    // These are the globals a successful login sets; they point the rest of the program at this
    // fixture's database.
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
    // The user number also becomes the rights holder, so rights are checked for the same user.
    CurrentUserNo = userNo;
    CurrentRightsHolder = userNo;
    CurrentUserName = userName;
    // With no name given, the name is read from ygda where dh equals the user number, then
    // trimmed. If no row matches, the name stays empty.
    if (userName.isEmpty()) {
        const auto row = OpenSql(QStringLiteral("select mc from ygda where dh=") + db::QuotedStr(userNo));
        if (!row->isEmpty())
            CurrentUserName = row->fieldByName(QStringLiteral("mc"))->asString().trimmed();
    }
}

TfrmBase *AppFixture::openForm(const QString &formNo)
{
    // Snapshot of the forms that already exist; the form OpenForm creates is the one missing from
    // this set.
    QSet<TfrmBase *> before;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *form = qobject_cast<TfrmBase *>(widget))
            before.insert(form);
    }
    forms::runGuarded([&] { m_main->OpenForm(formNo); });

    TfrmBase *created = nullptr;
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *form = qobject_cast<TfrmBase *>(widget);
        // Forms already closing are skipped. If several forms are new, the last one in allWidgets
        // order wins.
        if (form && !before.contains(form) && !form->isClosing())
            created = form;
    }
    if (created)
        return created;
    // When no new form is found, falls back to an MDI child under formNo, which may be null.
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
    // Several forms can share one name; the last in allWidgets order is returned.
    return found.isEmpty() ? nullptr : found.last();
}

bool AppFixture::clickButton(QWidget *window, const QString &objectName)
{
    if (!window)
        return false;
    auto *button = window->findChild<QAbstractButton *>(objectName);
    if (!button || !button->isEnabled())
        return false;
    // Visibility is checked only on a shown window, so buttons on a window not yet shown can still
    // be clicked.
    if (window->isVisible() && !button->isVisibleTo(window))
        return false;
    forms::runGuarded([button] { button->click(); });
    return true;
}

void AppFixture::processEvents()
{
    QCoreApplication::processEvents();
    // processEvents does not run DeferredDelete events, so objects queued with deleteLater are
    // destroyed here. The second pass handles any events their destruction posts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void sharePartnerCodes()
{
    // Seeds khcsda with S001 and K001, each under both khcsflag values, so one code belongs to two
    // kinds of partner.
    exec("delete from khcsda");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S001','1','客户丙',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S001','2','供应商甲',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('K001','2','厂商丁',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('K001','1','客户乙',1)");
    // The lookup module's cached partner set is reread to pick up the new rows; DMLookup must
    // already exist.
    TDMLookup::Reread(DMLookup->ADOKhcs);
}

} // namespace vestra::test
