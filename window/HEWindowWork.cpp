// The document window once long work on its worker has ended: a close or a
// quit asked for while it ran goes ahead. (While it runs, the worker holds
// the window's input: see LongTask.)
#include <AppDefs.h>

#include "CommandCodes.h"
#include "HEWindow.h"
#include "LongTask.h"

// A close or quit asked for while the work ran goes ahead once the input
// that waited has been handled (it is replayed ahead of anything newer),
// unless a save it waited for failed (its alert called it off).
void HEWindow::WorkEnded() {
    saving = false;
    if (longTask->Running()) return;
    AfterWork after = afterWork;
    afterWork = AfterWork::Nothing;
    if (after == AfterWork::Close) PostMessage(B_QUIT_REQUESTED);
    if (after == AfterWork::QuitApplication) PostMessage(kQuitAfterWork);
}
