/*
 * Sets up a screenshot program: the picture folder from the arguments, an AppFixture on SQLite,
 * and the main window, which showMain shows at screen size.
 */
#include "screensession.h"
#include "app/ufrmmain.h"

namespace vestra::test {

// m_folder is declared before m_fixture, so the folder exists before the database and windows are
// built.
ScreenSession::ScreenSession(int argc, char *argv[], AppFixture::Options options)
    : m_folder(pictureFolder(argc, argv)), m_fixture(std::make_unique<AppFixture>(QStringLiteral("sqlite"), options))
{
}

ScreenSession::~ScreenSession() = default;

AppFixture::Options ScreenSession::hiddenMain()
{
    AppFixture::Options options;
    options.showMainWindow = false;
    return options;
}

TfrmMain &ScreenSession::showMain()
{
    TfrmMain &main = m_fixture->mainWindow();
    showOnScreen(main);
    return main;
}

} // namespace vestra::test
