#pragma once

// Whether the process has begun to end. From then on nothing may wait on the user: nobody is
// left to answer, and a modal loop would hold a process that the session is waiting for. It
// begins when a termination signal arrives (marked in the signal handler itself, so it holds
// before the event loop has heard of the signal; see TerminationSignals), when the user chooses
// Quit (see Quit), or once the application's event loop has ended, whatever ended it; it never
// ends.
namespace Shutdown {
bool hasBegun();
// Whether a termination signal began it: the session wants the process gone at once, so work
// that has not reached a file yet (a save still being drawn) is dropped rather than finished.
bool byTerminationSignal();
// Async-signal-safe.
void begin();
// begin(), for a termination signal. Async-signal-safe.
void beginOnSignal();
} // namespace Shutdown
