#pragma once
#include <QSize>
#include <QString>

class QWidget;

namespace vestra::test {

// What the screenshot programs share (they are no tests: they save
// pictures of windows for a look at the layout, offscreen or under Xvfb).

// The screen the pictures are taken on.
inline constexpr QSize ScreenSize(1366, 768);

// Lets the windows lay out and paint: the events due are handled (deferred
// deletes too), `rounds` times with a short pause.
void settle(int rounds = 10);
// The folder the pictures go into: the first argument, or the current
// folder; created when missing.
QString pictureFolder(int argc, char *argv[]);
// A window filling the screen, shown and settled.
void showOnScreen(QWidget &window);
// What the screen shows, window manager's frames included.
void saveScreen(const QString &file);
// The window's frame in the main window (the window itself when it has none).
QWidget *framed(QWidget *window);

} // namespace vestra::test
