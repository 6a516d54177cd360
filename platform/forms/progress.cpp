#include "progress.h"
#include <QProgressBar>

namespace vestra::forms {

void EndProgress(QProgressBar *bar, bool completed)
{
    if (!bar)
        return;
    // A busy bar (range 0..0) has no percentage: give it one step.
    bar->setRange(0, 1);
    bar->setValue(completed ? 1 : 0);
}

} // namespace vestra::forms
