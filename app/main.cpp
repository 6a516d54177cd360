#include "ufrmmain.h"
#include "vestraapplication.h"

int main(int argc, char *argv[])
{
    vestra::VestraApplication app(argc, argv);

    vestra::TfrmMain mainWindow;
    // Not connected, or no login: the program ends here.
    if (!mainWindow.FormCreate())
        return 0;
    mainWindow.showMaximized();
    return app.exec();
}
