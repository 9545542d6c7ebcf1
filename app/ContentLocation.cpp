/*
 * Settles which folder the game reads its content from. ResolveContentDir keeps a folder that was
 * already given; otherwise it takes the executable's folder from ExecutableDir and tries the
 * candidates built on it. When all fail, the same candidate list goes into the error text.
 */
#include "app/ContentLocation.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#ifndef SKYCROWD_DATA_FROM_BIN
#define SKYCROWD_DATA_FROM_BIN "../share/skycrowd"
#endif

namespace skycrowd::app {

std::vector<std::filesystem::path> ContentCandidates(const std::filesystem::path& exeDir) {
    // The ".." is resolved on the text alone, without touching the disk: by default /opt/game/bin
    // gives /opt/game/share/skycrowd.
    return {exeDir / "content", (exeDir / SKYCROWD_DATA_FROM_BIN).lexically_normal()};
}

std::optional<std::filesystem::path> FindContent(const std::filesystem::path& exeDir) {
    // With an error code, a folder that cannot be read counts as a miss instead of throwing.
    std::error_code ec;
    for (const auto& dir : ContentCandidates(exeDir))
        if (std::filesystem::is_regular_file(dir / "build.json", ec)) return dir;
    return std::nullopt;
}

std::filesystem::path ExecutableDir(const char* argv0) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty()) return self.parent_path();
    if (!argv0) return std::filesystem::current_path(ec);
    const std::string name = argv0;
    // Started by name alone: the first folder of PATH that holds it.
    if (name.find('/') == std::string::npos)
        if (const char* path = std::getenv("PATH")) {
            std::string dirs = path;
            for (std::size_t at = 0; at <= dirs.size();) {
                // The last entry has no colon after it, so npos is cut to the length.
                // "/bin:/usr/bin" yields 0 to 4, then 5 to 13, and the loop ends at 14.
                const std::size_t end = std::min(dirs.find(':', at), dirs.size());
                const std::filesystem::path dir = dirs.substr(at, end - at);
                if (!dir.empty() && std::filesystem::is_regular_file(dir / name, ec)) return dir;
                at = end + 1;
            }
        }
    return std::filesystem::absolute(name, ec).parent_path();
}

bool ResolveContentDir(std::string& contentDir, const char* argv0, std::string& error) {
    if (!contentDir.empty()) return true;
    const std::filesystem::path exeDir = ExecutableDir(argv0);
    if (auto found = FindContent(exeDir)) {
        contentDir = found->string();
        return true;
    }
    error = "cannot find the game's content (a folder with build.json); looked in";
    for (const auto& dir : ContentCandidates(exeDir)) error += " " + dir.string();
    error += "; name it with --content FOLDER";
    return false;
}

}  // namespace skycrowd::app
