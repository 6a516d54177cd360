#pragma once
#include "tests/support/appfixture.h"
#include "tests/support/screenshots.h"

#include <memory>

namespace vestra {
class TfrmMain;
}

namespace vestra::test {

// The set-up of a screenshot program on the program's windows: the
// pictures' folder from the arguments, a fresh local database logged in as
// admin, and the main window, shown on the screen when the program has
// seeded what it shows.
//
//   VestraApplication app(argc, argv);
//   test::ScreenSession session(argc, argv);
//   test::AppFixture &fixture = session.fixture();
//   const QString folder = session.folder();
//   seed();
//   TfrmMain &main = session.showMain();
class ScreenSession {
public:
    ScreenSession(int argc, char *argv[], AppFixture::Options options = hiddenMain());
    ~ScreenSession();

    const QString &folder() const { return m_folder; }
    AppFixture &fixture() { return *m_fixture; }
    // The main window at 1366 × 768, shown and settled.
    TfrmMain &showMain();

    // The fixture's options with the main window left for showMain.
    static AppFixture::Options hiddenMain();

private:
    QString m_folder;
    std::unique_ptr<AppFixture> m_fixture;
};

} // namespace vestra::test
