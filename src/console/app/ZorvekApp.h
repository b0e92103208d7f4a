#pragma once
// The console's application object: the root of everything the process holds.
// It owns the shared state (configuration, shared-memory table, code tables,
// current memory, outcome of the start), creates the top-level windows at
// start-up and keeps a pointer to each. Windows are handed the parts they read;
// they never reach back into the application.

#include "console/app/dialog_user_interface.h"
#include "console/engine/application_state.h"
#include "console/windows/window_set.h"

class CZORVEKApp : public console::ApplicationState, public console::WindowSet {
  public:
    // Registers itself as the current application; one lives at a time.
    CZORVEKApp();
    ~CZORVEKApp();
    CZORVEKApp(const CZORVEKApp&) = delete;
    CZORVEKApp& operator=(const CZORVEKApp&) = delete;

    // Creates the windows (the main window's initialisation does the real work
    // of the start) and starts the site log writer. Always true: an unusable
    // site still gives a running console. A missing system INI file ends the
    // process with exit code 1 inside.
    bool InitInstance();
    // The process's exit code after the event loop has ended.
    int ExitInstance();
    // True once InitInstance has made every window: before, a box of the start-up is the only
    // thing running.
    bool Started() const { return started_; }
    // Closes every memory as a normal end does (removing those no other process holds), for
    // ends that do not go through the main window's destruction.
    void CloseMemories();

  private:
    void ConnectWindows();

    console::DialogUserInterface userInterface_;
    bool started_ = false;
};

// The application object of the process; null before it is constructed and after it is gone.
CZORVEKApp* CurrentApp();
