// A shell command run to its end from a test: what it printed on stdout (and whatever it redirects there)
// and its exit status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace skycrowd::test {

struct ShellRun {
    int code = -1;    // the exit status; -1 when the shell could not be run or the command was killed
    std::string out;  // its standard output, read whole
};

inline ShellRun RunShell(const std::string& cmd) {
    ShellRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace skycrowd::test
