#pragma once
// Stop signals and broken pipes. SIGTERM, SIGINT and SIGHUP do not end a run where it stands: the handler
// only records which signal came (and wakes a waiter through a pipe), and the frame loop or the sweep reads
// that at its next boundary, writes the pending save, prints its summary and exits with StopExitStatus.
// SIGPIPE is ignored: a closed log or report stops that output (its writes fail), not the run.
namespace skycrowd::app {

/// Ignores SIGPIPE for the whole process (and the processes it starts, which inherit it).
void IgnoreBrokenPipes();
/// Installs the handler for SIGTERM, SIGINT and SIGHUP. Call before the loop that reads StopSignal; calling
/// it again is harmless.
void CatchStopSignals();
/// The first stop signal that came since CatchStopSignals, or 0.
int StopSignal();
/// Readable (and it stays so) once a stop signal has come: for a loop that waits in poll(). -1 before
/// CatchStopSignals.
int StopSignalFd();
/// "SIGTERM", "SIGINT" or "SIGHUP" (the number for any other).
const char* StopSignalName(int signal);
/// The exit status of a run a stop signal ended: 128 + its number, as a shell reports a signal.
inline int StopExitStatus(int signal) {
    return 128 + signal;
}

}  // namespace skycrowd::app

namespace skycrowd::app {

/// Puts /dev/null on each standard descriptor (0, 1, 2) that is closed, so that no file the game opens
/// later takes its number and receives what is printed there. Call first thing in main.
void FillClosedStandardStreams();
/// Flushes stdout: false when what was printed there did not all arrive (stdout was closed at start, a
/// full disk, a reader that went away).
bool StdoutDelivered();

}  // namespace skycrowd::app
