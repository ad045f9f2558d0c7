#pragma once

// The termination signals (SIGTERM, SIGINT, SIGHUP) are held from the program's first instruction,
// before the C library or anything of the program runs: a signal that comes while the window's
// program is loaded waits for the window's handlers instead of ending the process on the spot. The
// window's program lets them through once its handlers are in place. The terminal commands end on
// them as any command does, so they let them through at once.

namespace tolvane::front {

// Puts the three signals back as the program was started with them: let through, unless its
// starter held them itself. One that came meanwhile then takes effect.
void releaseHeldSignals();

}  // namespace tolvane::front
