#pragma once

// The three standard streams, made safe before anything else runs, and the one way the program
// writes to standard error. A program started by a desktop, a service manager or a careless shell
// may get its standard streams closed, or standard error as a pipe that nobody reads or whose
// reader has gone; none of that may stop the program, lose its settings or send its messages
// into a file or connection it opened itself.

#include <string_view>

namespace tolvane {

// To be called first in main(), before anything opens a descriptor:
// - a closed descriptor 0, 1 or 2 is opened on /dev/null, so that no file, socket or display
//   connection opened later takes its number and gets what is written to a standard stream;
// - SIGPIPE is ignored, so that a write into a pipe whose reader has gone fails with EPIPE
//   instead of ending the program;
// - standard error, when it is a pipe, a FIFO or a terminal, is opened again as a description of
//   the program's own that never blocks (the one it shares with its parent is left as it is), so
//   that no write to it, the program's own, the toolkit's or a library's, can wait for a reader.
// Returns false when a closed descriptor could not be opened on /dev/null; the program must not
// go on then.
bool prepareStandardStreams();

// Whether the descriptor (0, 1 or 2) was closed when the program started, and is /dev/null only
// since prepareStandardStreams(): a command whose output is its result must not take that for
// a place where the result was written.
bool closedAtStart(int fd);

// Writes the text and a newline to standard error in one go if it can, never waiting for room:
// what does not fit now is dropped. A socket (a service manager's log stream), which cannot be
// opened again without blocking, is written to without waiting too.
void writeStandardError(std::string_view text);

}  // namespace tolvane
