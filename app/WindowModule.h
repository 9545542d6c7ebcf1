#pragma once
// The window lives in a module of its own (skycrowd-window.so: SDL2, SDL2_ttf, SDL2_mixer, OpenGL through
// libepoxy, the renderer and the developer overlays), opened only when a window is wanted. A headless run,
// the validator, the sweep and --resave never load the display and sound libraries, which cost a process
// most of its start-up.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Options.h"

namespace skycrowd::app {

/// The module's file name, and the name of its one entry point.
inline constexpr const char* kWindowModuleFile = "skycrowd-window.so";
inline constexpr const char* kWindowEntry = "skycrowd_window_run";
inline constexpr const char* kWindowStampEntry = "skycrowd_window_stamp";

/// What the module and the binary must agree on before one calls the other: the version and the size of
/// the options handed over. A module left from another build is refused instead of misread. Each side
/// passes its own values, as compiled into it.
inline std::string WindowModuleStamp(const char* version, std::size_t optionsSize) {
    return std::string(version) + " options " + std::to_string(optionsSize);
}

/// True when a window should (and can) open: no --headless, or screenshots asked for, and a display.
bool WantsWindow(const Options& options);

/// The places searched for the module of a binary in `exeDir`, in order: beside it (the build tree), then
/// the installed library folder relative to it (<prefix>/bin -> <prefix>/lib/.../skycrowd).
std::vector<std::filesystem::path> WindowModuleCandidates(const std::filesystem::path& exeDir);

/// Opens the module and runs the game in a window until it closes; returns the process exit code (as the
/// window's: 2 for bad options or no display, 1 when the game, the renderer or the module cannot start).
int RunWindowModule(const Options& options, const std::filesystem::path& exeDir);

}  // namespace skycrowd::app
