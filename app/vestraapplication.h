#pragma once
#include <QApplication>

namespace vestra {

// The application object. No exception crosses the event loop: whatever an
// event handler throws is shown in the default error box of the message
// service (db::Abort stays silent) and the program goes on.
class VestraApplication : public QApplication {
    Q_OBJECT
public:
    VestraApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Name, title, icon and the standard window font of the program, and
    // Chinese texts for Qt's own dialogs and buttons (InstallQtTranslations).
    static void setUpLook();
    // Loads Qt's Simplified Chinese translations (qtbase_zh_CN, from Qt's
    // translations folder or a "translations" folder beside the program)
    // once per application object, so the standard file, print and
    // message dialogs speak Chinese. False when none was found.
    static bool InstallQtTranslations();
};

} // namespace vestra
