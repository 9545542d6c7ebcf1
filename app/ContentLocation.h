#pragma once
// Where the game's content (the folder holding build.json) is found when --content does not say:
// beside the executable (the build tree links the source content there), then the installed data
// folder relative to the executable (<prefix>/bin/skycrowd -> <prefix>/share/skycrowd), so an
// installed game plays from any working directory and any prefix.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace skycrowd::app {

/// The folders searched for a game started from `exeDir`, in order.
std::vector<std::filesystem::path> ContentCandidates(const std::filesystem::path& exeDir);

/// The first candidate that holds build.json, or nothing.
std::optional<std::filesystem::path> FindContent(const std::filesystem::path& exeDir);

/// The folder of the running executable (from /proc/self/exe; `argv0`'s folder if that cannot be read).
std::filesystem::path ExecutableDir(const char* argv0);

/// Fills `contentDir` when it is empty. False with `error` naming every folder tried when none holds content.
bool ResolveContentDir(std::string& contentDir, const char* argv0, std::string& error);

}  // namespace skycrowd::app
