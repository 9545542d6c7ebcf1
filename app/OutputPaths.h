#pragma once
// What the game writes must never land on what it reads or keeps: every output of a command line (trace,
// recording, screenshots, the sweep's files, a rewrite of the content) is compared with the save folder's
// files, the content folder and the input files, by the file itself (device and inode, links resolved) or,
// for a file not there yet, by the folder it would be made in and its name. The one check every writer
// goes through, made before anything is opened.
#include <string>
#include <vector>

#include "app/Options.h"

namespace skycrowd::app {

/// The files of a save folder.
inline constexpr const char* kStoreFile = "skycrowd.db";
inline constexpr const char* kAnalyticsFile = "analytics.jsonl";

/// A file the game keeps or reads, or a folder nothing may be written into.
struct GuardedPath {
    std::string what;  // "the save database", "the content folder", ... as a message names it
    std::string path;
    bool folder = false;  // nothing inside it may be written either
};

/// The save folder's files (the store, its journal files, the lock, the analytics log) in `saveDir`.
std::vector<GuardedPath> SaveFolderFiles(const std::string& saveDir);

/// Empty when none of the save folder's files is a link; else the message naming the first that is. The
/// game never writes through a link there (the store, lock or log would land wherever it points).
std::string CheckSaveFolder(const std::string& saveDir);

/// Empty when no output of `o` lands on a file it reads or keeps, or on another of its outputs; else the
/// message naming the option, its path and what it would destroy. `saveDir` is the save folder in use.
std::string CheckOutputs(const Options& o, const std::string& saveDir);

}  // namespace skycrowd::app
