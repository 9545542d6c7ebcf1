/*
 * Works out the save folder from absolute environment values first, then the user database, then
 * the working directory. It only builds a string and creates nothing on disk.
 */
#include "engine/platform/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace engine {
namespace {

std::string AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    // The base-directory convention says relative values are to be ignored.
    return v && v[0] == '/' ? std::string(v) : std::string();
}

std::string HomeDir() {
    if (std::string home = AbsoluteEnv("HOME"); !home.empty()) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system states no limit, and 16384 bytes are used then.
    std::vector<char> buffer(std::size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // pw_dir points into buffer, so the path is copied into the returned string before buffer is
    // destroyed.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string WithoutTrailingSlash(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();  // "/" becomes "", so the result is "/skycrowd"
    return s;
}

}  // namespace

std::string DefaultSaveDir() {
    if (std::string data = AbsoluteEnv("XDG_DATA_HOME"); !data.empty())
        return WithoutTrailingSlash(data) + "/skycrowd";
    if (std::string home = HomeDir(); !home.empty())
        return WithoutTrailingSlash(home) + "/.local/share/skycrowd";
    return "./skycrowd";
}

}  // namespace engine
