#pragma once

// The program from start to end, as main() runs it. A measuring tool runs the very same code and
// only adds a look at the window once it exists.

#include <functional>

#include "app/form.h"

class QWidget;

namespace tolvane::session {

struct ProgramHooks {
    // Called once the window is built, before it is shown and before the event loop runs.
    std::function<void(QWidget& window, TForm1& form)> windowCreated;
};

// Initialises the application, builds the form and its window, runs the event loop until the
// window closes or a termination signal arrives, then destroys the form, which saves the settings.
// Returns the exit code. Without a display the process ends with code 1 before anything is built.
int runProgram(int argc, char* argv[], const ProgramHooks& hooks = {});

}  // namespace tolvane::session
