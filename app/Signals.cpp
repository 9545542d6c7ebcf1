#include "app/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <initializer_list>

namespace skycrowd::app {
namespace {

// Read by the frame loops on any thread; written only by the handler.
std::atomic<int> g_stop{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free flag");
int g_wake[2] = {-1, -1};
bool g_stdoutClosed = false;

// Only async-signal-safe work: a lock-free store and one write(2) to a non-blocking pipe.
void OnStopSignal(int signal) {
    int none = 0;
    g_stop.compare_exchange_strong(none, signal);
    const int saved = errno;
    if (g_wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);
    }
    errno = saved;
}

}  // namespace

void IgnoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

void CatchStopSignals() {
    if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
    struct sigaction on {};
    on.sa_handler = &OnStopSignal;
    sigemptyset(&on.sa_mask);
    // Interrupted reads and writes go on; poll() and sleeps return early, which the wake pipe covers.
    on.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &on, nullptr);
}

int StopSignal() {
    return g_stop.load();
}

int StopSignalFd() {
    return g_wake[0];
}

const char* StopSignalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default: {
            static char number[16];
            std::snprintf(number, sizeof number, "signal %d", signal);
            return number;
        }
    }
}

void FillClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        if (fd == 1) g_stdoutClosed = true;
        // open() takes the lowest free number: this one, since the lower ones are open by now.
        const int filler = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (filler >= 0 && filler != fd) {
            ::dup2(filler, fd);
            ::close(filler);
        }
    }
}

bool StdoutDelivered() {
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    return flushed && !g_stdoutClosed;
}

}  // namespace skycrowd::app
