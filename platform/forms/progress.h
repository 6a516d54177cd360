#pragma once

class QProgressBar;

namespace vestra::forms {

// A run's progress bar once the run is over: full (100 %) when the work was
// done, empty when it failed or was cancelled, so a finished run never looks
// as if it had not started. The next run sets its own range again.
void EndProgress(QProgressBar *bar, bool completed);

} // namespace vestra::forms
