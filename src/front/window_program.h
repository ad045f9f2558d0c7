#pragma once

// The window is a program of its own, which the terminal program starts in its place (by exec, so
// that it keeps the process, its id and everything the starter gave it). It is found where the
// terminal program lies, as the kernel names that file, never through PATH or the working folder:
// beside it in the build folder, and in the package's private folder once installed.

#include <string>
#include <vector>

namespace tolvane::front {

// Where the window's program may be for a terminal program at `self`, in the order tried.
std::vector<std::string> windowProgramCandidates(const std::string& self);

// Replaces this process by the window's program with the same arguments and environment. Returns
// only when that fails, with the message to show.
std::string startWindow(char* argv[]);

}  // namespace tolvane::front
