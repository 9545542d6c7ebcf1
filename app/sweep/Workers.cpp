#include "app/sweep/Workers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

extern char** environ;

namespace skycrowd::app {
namespace {

using Clock = std::chrono::steady_clock;

std::string RunFields(const SweepRun& r) {
    return RunFieldsText(r, ' ');
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += std::size_t(n);
    }
    return true;
}

struct Worker {
    pid_t pid = -1;
    int toWorker = -1;    // its stdin
    int fromWorker = -1;  // its stdout
    std::string pending;  // answer bytes not yet ending in a newline
    long long run = -1;   // the run it is playing, or -1
    Clock::time_point deadline;
};

// Starts a worker with its stdin and stdout on fresh pipes. Every pipe end is close-on-exec, so a worker
// holds no other worker's pipes and each sees the end of its own input when the parent closes it.
bool Spawn(const WorkerPoolOptions& o, int number, Worker& w, std::string& error) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    std::vector<std::string> args{o.binary};
    args.insert(args.end(), o.workerArgs.begin(), o.workerArgs.end());
    args.push_back("--save-dir");
    // The number rises with each attempt to start a worker, so a replacement gets a save folder of
    // its own rather than that of the dead one.
    args.push_back(o.savesRoot + "/w" + std::to_string(number));
    // argv points into the strings of `args`, so `args` must be complete before this loop and
    // outlive the spawn.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, o.binary.c_str(), &actions, nullptr, argv.data(), environ);
    // Once the worker's ends are closed here as well, the parent holds no writer on the answer
    // pipe, and read can report the end of output when the worker is gone.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        error = "cannot start " + o.binary + ": " + std::strerror(rc);
        ::close(in[1]);
        ::close(out[0]);
        return false;
    }
    w = {};
    w.pid = pid;
    w.toWorker = in[1];
    w.fromWorker = out[0];
    return true;
}

void CloseWorker(Worker& w) {
    if (w.toWorker >= 0) ::close(w.toWorker);
    if (w.fromWorker >= 0) ::close(w.fromWorker);
    // The -1 keeps a second call from closing a descriptor number that has since been given to
    // something else.
    w.toWorker = w.fromWorker = -1;
}

int Reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// True once `pid` has ended and been reaped; false if it is still running at `until`.
bool ReapBy(pid_t pid, Clock::time_point until) {
    while (true) {
        int status = 0;
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid || (got < 0 && errno != EINTR)) return true;
        if (Clock::now() >= until) return false;
        ::usleep(2000);
    }
}

std::string HowItEnded(int status) {
    if (WIFSIGNALED(status))
        return "the worker died of signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    if (WIFEXITED(status)) return "the worker exited with status " + std::to_string(WEXITSTATUS(status));
    return "the worker ended";
}

// Reads "ok level units skill seed result atLanding bossHp seconds rows ..." or "error level units skill seed
// why".
bool ParseAnswer(const std::string& line, SweepRun& run, RunOutcome& outcome) {
    const std::vector<std::string> words = Words(line);
    if (words.size() < 5) return false;
    const std::vector<std::string> fields(words.begin() + 1, words.end());
    if (!ParseRunFields(fields, run)) return false;
    if (words[0] == "ok") {
        if (!ParseRecordFields(fields, 4, outcome.record)) return false;
        outcome.record.level = run.level - 1;
        outcome.ok = true;
        return true;
    }
    if (words[0] != "error") return false;
    // The reason as written, spaces and all, after the run's four fields.
    std::istringstream in(line);
    std::string skip;
    for (int i = 0; i < 5; ++i) in >> skip;
    std::getline(in >> std::ws, outcome.error);
    outcome.ok = false;
    return true;
}

}  // namespace

std::vector<RunOutcome> PlayInWorkers(const WorkerPoolOptions& o, const std::vector<SweepRun>& runs,
                                      const RunDone& done) {
    std::vector<RunOutcome> outcomes(runs.size());
    if (runs.empty()) return outcomes;
    // A worker that dies while the parent writes to it must not take the parent with it.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);

    const auto bound =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.timeoutSeconds));
    std::vector<Worker> workers;
    std::size_t next = 0, finished = 0;
    int started = 0;
    std::string spawnError;

    auto finish = [&](Worker& w, RunOutcome outcome) {
        const std::size_t r = std::size_t(w.run);
        w.run = -1;
        outcomes[r] = std::move(outcome);
        ++finished;
        if (done) done(r, outcomes[r]);
    };
    auto assign = [&](Worker& w) {
        if (next >= runs.size()) return;
        w.run = (long long)next++;
        w.deadline = Clock::now() + bound;
        // A failed write shows as the worker's end of output, which fails the run there.
        WriteAll(w.toWorker, RunFields(runs[std::size_t(w.run)]) + "\n");
    };
    // A dead or killed worker: its run fails with `why`, and a new worker takes its place while runs remain.
    auto bury = [&](std::size_t i, const std::string& why) {
        Worker& w = workers[i];
        CloseWorker(w);
        const int status = Reap(w.pid);
        w.pid = -1;
        if (w.run >= 0) finish(w, {false, {}, why.empty() ? HowItEnded(status) : why});
    };
    auto fill = [&] {
        for (Worker& w : workers)
            if (w.pid > 0 && w.run < 0) assign(w);
        const std::size_t alive = std::size_t(
            std::count_if(workers.begin(), workers.end(), [](const Worker& w) { return w.pid > 0; }));
        const std::size_t want =
            std::min<std::size_t>(std::size_t(std::max(1, o.jobs)), runs.size() - next + alive);
        for (std::size_t k = alive; k < want && next < runs.size(); ++k) {
            Worker w;
            if (!Spawn(o, started++, w, spawnError)) break;
            assign(w);
            workers.push_back(std::move(w));
        }
        std::erase_if(workers, [](const Worker& w) { return w.pid <= 0; });
    };

    fill();
    while (finished < runs.size()) {
        if (workers.empty()) {
            // No worker could start: the runs left fail with the reason rather than waiting forever.
            while (next < runs.size()) {
                Worker none;
                none.run = (long long)next++;
                finish(none, {false, {}, spawnError});
            }
            break;
        }
        std::vector<pollfd> fds;
        Clock::time_point soonest = Clock::time_point::max();
        for (const Worker& w : workers) {
            fds.push_back({w.fromWorker, POLLIN, 0});
            if (w.run >= 0) soonest = std::min(soonest, w.deadline);
        }
        // Last, so that fds[i] stays worker i's.
        if (o.stopFd >= 0) fds.push_back({o.stopFd, POLLIN, 0});
        int waitMs = -1;
        if (soonest != Clock::time_point::max()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now()).count();
            waitMs = int(std::clamp<long long>(left + 1, 0, 60000));
        }
        if (::poll(fds.data(), fds.size(), waitMs) < 0) {
            if (errno == EINTR) continue;
            // Nothing can be heard from the workers any more: they are ended and the runs left fail.
            const std::string why = std::string("cannot wait for the workers: ") + std::strerror(errno);
            for (std::size_t i = 0; i < workers.size(); ++i) {
                ::kill(workers[i].pid, SIGKILL);
                bury(i, why);
            }
            workers.clear();
            spawnError = why;
            continue;
        }
        if (o.stopFd >= 0 && (fds.back().revents & POLLIN)) {
            const std::string why = "the sweep was stopped before this run ended";
            for (std::size_t i = 0; i < workers.size(); ++i) {
                ::kill(workers[i].pid, SIGKILL);
                bury(i, why);
            }
            workers.clear();
            for (; next < runs.size(); ++next) {
                Worker none;
                none.run = (long long)next;
                finish(none, {false, {}, why});
            }
            break;
        }

        for (std::size_t i = 0; i < workers.size(); ++i) {
            Worker& w = workers[i];
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = ::read(w.fromWorker, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                bury(i, "");
                continue;
            }
            w.pending.append(buf, std::size_t(n));
            for (std::size_t nl; (nl = w.pending.find('\n')) != std::string::npos;) {
                const std::string line = w.pending.substr(0, nl);
                w.pending.erase(0, nl + 1);
                SweepRun run;
                RunOutcome outcome;
                if (w.run < 0 || !ParseAnswer(line, run, outcome) || !(run == runs[std::size_t(w.run)])) {
                    ::kill(w.pid, SIGKILL);
                    bury(i, "the worker answered \"" + line + "\", not the result of its run");
                    break;
                }
                finish(w, std::move(outcome));
            }
        }
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < workers.size(); ++i) {
            Worker& w = workers[i];
            if (w.pid > 0 && w.run >= 0 && now >= w.deadline) {
                ::kill(w.pid, SIGKILL);
                char why[96];
                std::snprintf(why, sizeof why, "no result within %g s of wall time: the worker was killed",
                              o.timeoutSeconds);
                bury(i, why);
            }
        }
        fill();
    }
    // The end of their input ends the idle workers. One that has not ended within a run's bound (stopped, or
    // stuck on its way out) is killed: the sweep ends whatever its workers do.
    for (Worker& w : workers)
        if (w.pid > 0) CloseWorker(w);
    const Clock::time_point until = Clock::now() + bound;
    for (Worker& w : workers) {
        if (w.pid <= 0) continue;
        if (!ReapBy(w.pid, until)) {
            ::kill(w.pid, SIGKILL);
            Reap(w.pid);
        }
    }
    ::sigaction(SIGPIPE, &before, nullptr);
    return outcomes;
}

int ServeSweepRuns(const PlayRun& play) {
    // Killed with the parent, even while stuck in a run.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) return 1;
    const int answers = ::dup(1);
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (answers < 0 || devnull < 0) return 1;
    std::fflush(stdout);
    ::dup2(devnull, 1);
    ::close(devnull);

    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        SweepRun run;
        if (!ParseRunFields(Words(line), run)) return 1;
        LevelRecord record;
        std::string error;
        std::string answer;
        if (play(run, record, error)) {
            answer = "ok " + RunFields(run) + " " + RecordFieldsText(record, ' ', true);
        } else {
            for (char& c : error)
                if (c == '\n' || c == '\r') c = ' ';
            answer = "error " + RunFields(run) + " " + error;
        }
        if (!WriteAll(answers, answer + "\n")) return 1;
    }
    return 0;
}

}  // namespace skycrowd::app
