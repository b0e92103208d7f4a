#pragma once
// The console's run from its application object to its exit code: what the
// program's main does once it knows it has a display.

#include <functional>

class CZORVEKApp;

namespace console {

// Starts the console (the application's start-up, the handling of the termination signals),
// calls afterStart with the started application, runs the event loop until the main window is
// gone and returns the exit code. Only the program's name of argv reaches Qt.
int RunConsole(int argc, char** argv, const std::function<void(CZORVEKApp&)>& afterStart);

}  // namespace console
