/*
 * Decides whether a window should open, then finds the window library on disk, loads it and hands
 * the run over to it. RunWindowModule takes the candidate paths in order and commits to the first
 * regular file: if that one does not load or carries another stamp the run ends with 1, and no
 * later path is tried. The stamp is compared before the entry point is called, because the options
 * cross over as a plain pointer to a struct that both sides must lay out alike. The library's own
 * exit code is passed through.
 */
#include "app/WindowModule.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#ifndef SKYCROWD_LIB_FROM_BIN
#define SKYCROWD_LIB_FROM_BIN "../lib/skycrowd"
#endif
#ifndef SKYCROWD_VERSION
#define SKYCROWD_VERSION "0"
#endif

namespace skycrowd::app {

bool WantsWindow(const Options& o) {
    // Screenshots win over headless: their frames need the renderer even when the window stays
    // hidden.
    if (!o.screenshots.empty()) return true;
    if (o.headless) return false;
#if defined(__linux__) && !defined(__ANDROID__)
    // It is enough that one variable exists, even with an empty value; no connection to a display
    // is tried here.
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER");
#else
    return true;
#endif
}

std::vector<std::filesystem::path> WindowModuleCandidates(const std::filesystem::path& exeDir) {
    return {exeDir / kWindowModuleFile,
            (exeDir / SKYCROWD_LIB_FROM_BIN / kWindowModuleFile).lexically_normal()};
}

int RunWindowModule(const Options& o, const std::filesystem::path& exeDir) {
    const auto start = std::chrono::steady_clock::now();
    std::error_code ec;
    std::string tried;
    for (const auto& file : WindowModuleCandidates(exeDir)) {
        // The error_code overload returns false where the other would throw, so a path that cannot
        // be examined is treated as missing and only joins the list for the last message.
        if (!std::filesystem::is_regular_file(file, ec)) {
            tried += " " + file.string();
            continue;
        }
        // Every symbol bound now, so a module that does not fit this binary fails here with the name of
        // what is missing rather than later, mid-game. The module stays loaded until the process ends.
        void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* why = dlerror();
            std::fprintf(stderr, "skycrowd: the window cannot open: %s (--headless plays without one)\n",
                         why ? why : file.c_str());
            return 1;
        }
        using Stamp = const char* (*)();
        using Run = int (*)(const Options*, double);
        auto stamp = reinterpret_cast<Stamp>(dlsym(module, kWindowStampEntry));
        auto run = reinterpret_cast<Run>(dlsym(module, kWindowEntry));
        const std::string mine = WindowModuleStamp(SKYCROWD_VERSION, sizeof(Options));
        // The null checks come first, so stamp() runs only when both entries were found. Version
        // "7" with options of 640 bytes gives "7 options 640"; a different size alone is refused.
        if (!stamp || !run || mine != stamp()) {
            std::fprintf(stderr,
                         "skycrowd: the window cannot open: %s is not the window of this build (%s; this "
                         "binary is %s); reinstall the game, or play with --headless\n",
                         file.c_str(), stamp ? stamp() : "no stamp", mine.c_str());
            return 1;
        }
        const double loadMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return run(&o, loadMs);
    }
    std::fprintf(stderr,
                 "skycrowd: the window cannot open: %s is missing; looked in%s (--headless plays without "
                 "one)\n",
                 kWindowModuleFile, tried.c_str());
    return 1;
}

}  // namespace skycrowd::app
