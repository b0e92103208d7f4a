#pragma once
// Waiting without freezing the windows.

#include <atomic>
#include <functional>

class QWidget;

namespace ui {

// Shows the wait cursor for as long as it lives.
class WaitCursor {
  public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Returns once `done` is set (read with acquire ordering, so whatever the worker
// wrote before setting it is visible). Meanwhile windows paint, timers fire and
// other windows take input, while the keyboard, the mouse and the close box of
// `caller`'s window are ignored, so none of its commands starts again inside the wait. A box
// opened during the wait is a window of its own and takes input.
void WaitForWorker(QWidget* caller, const std::atomic<bool>& done);
// The same with a test of the worker's own (such as platform::FileWorker::Done).
void WaitForWorker(QWidget* caller, const std::function<bool()>& isDone);

// As WaitForWorker, with every window open when the wait begins ignoring the keyboard, the mouse
// and its close box, and the wait cursor shown: for a command that must not see another command
// of any window start while it waits. A window opened during the wait (a box a timer shows)
// takes input and closes as usual, and the wait goes on once it is gone.
void WaitIgnoringInput(const std::function<bool()>& isDone);

// True while a WaitForWorker or WaitIgnoringInput runs on the window's thread. Whoever called it is
// still on the stack below the wait and goes on once it returns, so nothing it works on may be
// taken away meanwhile.
bool WaitInProgress();

}  // namespace ui
