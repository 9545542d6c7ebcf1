/*
 * Resolves the paths a command line would write and the paths it must keep, then turns the first
 * clash into a message. CheckOutputs gathers both lists, runs each path through Find to get a
 * Place, and compares Places with Same for a file or Inside for a folder. CheckSaveFolder is a
 * separate test that looks only for links among the save folder's files. The functions read the
 * file system and change nothing, so an answer describes the disk at the moment of the call.
 */
#include "app/OutputPaths.h"

#include <sys/stat.h>

#include <filesystem>
#include <utility>

#include "app/sweep/SweepTable.h"
#include "engine/platform/FolderLock.h"

namespace skycrowd::app {
namespace {

namespace fs = std::filesystem;

// A path as the system will find it: the file it names (when there is one) and its resolved place.
struct Place {
    // When false, `dev` and `ino` mean nothing and only `resolved` may be compared.
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    fs::path resolved;
};

// Links at the end of the path are followed by hand because stat() fails on a link whose target is
// missing. With /x a real folder, /x/t.json linking to ../out/a.json becomes /x/../out/a.json and
// then /out/a.json. The hop limit ends a ring of links.
Place Find(const std::string& path) {
    Place p;
    std::error_code ec;
    fs::path at = fs::absolute(path, ec);
    // A link to a file not there yet is where the write would make it.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(at, ec)); ++hops) {
        const fs::path to = fs::read_symlink(at, ec);
        if (ec) break;
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
    // The part that exists is resolved and the rest appended, so a file in a folder not made yet
    // still gets a comparable path.
    p.resolved = fs::weakly_canonical(at, ec);
    if (ec) p.resolved = at.lexically_normal();
    struct stat st {};
    if (::stat(p.resolved.c_str(), &st) == 0) {
        p.exists = true;
        p.dev = st.st_dev;
        p.ino = st.st_ino;
    }
    return p;
}

bool Same(const Place& a, const Place& b) {
    // Two hard links have different paths but one inode, so the numbers decide whenever both files
    // exist.
    if (a.exists && b.exists) return a.dev == b.dev && a.ino == b.ino;
    return a.resolved == b.resolved;
}

// `p` is `folder` or lies under it: by the folders it passes through, so that a bind mount or a second
// name of the folder is caught too.
bool Inside(const Place& p, const Place& folder) {
    // Climbs from the path to the root: /c/levels/a.json in /c tests the file, /c/levels, then /c,
    // which matches. A part that does not exist fails stat() and is left to the comparison of
    // paths.
    for (fs::path at = p.resolved;; at = at.parent_path()) {
        struct stat st {};
        if (folder.exists && ::stat(at.c_str(), &st) == 0 && st.st_dev == folder.dev &&
            st.st_ino == folder.ino)
            return true;
        if (at == folder.resolved) return true;
        // The root is its own parent, so without this test the climb would not end.
        if (at == at.parent_path() || at.empty()) return false;
    }
}

struct Output {
    std::string option;
    std::string path;
};

std::vector<Output> Outputs(const Options& o) {
    std::vector<Output> out;
    if (!o.tracePath.empty()) out.push_back({"--trace", o.tracePath});
    if (!o.recordPath.empty()) out.push_back({"--record", o.recordPath});
    for (const std::string& s : o.screenshots) out.push_back({"--screenshot", s});
    if (o.sweep || !o.sweepMerge.empty()) {
        const fs::path dir = o.sweepOut;
        SweepShard shard;
        std::string why;
        // `why` is dropped here; RunSweep parses the same text again and reports what is wrong
        // with it.
        if (o.sweep && !o.sweepShard.empty() && SweepShard::Parse(o.sweepShard, shard, why))
            out.push_back({"--sweep-out", (dir / shard.FileName()).string()});
        else
            for (const char* name : {"sweep.csv", "sweep.png", "sweep.html"})
                out.push_back({"--sweep-out", (dir / name).string()});
    }
    return out;
}

std::string Refusal(const Output& out, const std::string& what, const std::string& path, bool inside) {
    // The closing words are true only while callers run the check before they open an output.
    return out.option + ": " + out.path + (inside ? " lies inside " : " would overwrite ") + what + " " +
           path + "; refused, nothing was written";
}

}  // namespace

std::vector<GuardedPath> SaveFolderFiles(const std::string& saveDir) {
    const std::string store = saveDir + "/" + kStoreFile;
    return {{"the save database", store},
            {"the save database's journal", store + "-wal"},
            {"the save database's journal", store + "-shm"},
            {"the save database's journal", store + "-journal"},
            {"the save folder's lock", saveDir + "/" + engine::FolderLock::kFileName},
            {"the analytics log", saveDir + "/" + kAnalyticsFile}};
}

std::string CheckSaveFolder(const std::string& saveDir) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link to a missing target is found too, while a
    // file not there yet passes.
    for (const GuardedPath& g : SaveFolderFiles(saveDir))
        if (fs::is_symlink(fs::symlink_status(g.path, ec)))
            return g.path + " (" + g.what + ") is a symbolic link; the save folder's files must be regular " +
                   "files: remove the link (or give another --save-dir)";
    return {};
}

std::string CheckOutputs(const Options& o, const std::string& saveDir) {
    std::vector<GuardedPath> guarded = SaveFolderFiles(saveDir);
    if (!o.inputPath.empty()) guarded.push_back({"the input script", o.inputPath});
    for (const std::string& shard : o.sweepMerge) guarded.push_back({"a shard to merge", shard});
    if (!o.contentDir.empty() && !o.resave) guarded.push_back({"the content folder", o.contentDir, true});

    std::vector<Output> outputs = Outputs(o);
    // The sweep's folder is tested itself, as RunSweep also makes a temporary folder in it that
    // Outputs does not list.
    if (o.sweep || !o.sweepMerge.empty())
        if (Inside(Find(o.sweepOut), Find(o.contentDir)))
            return Refusal({"--sweep-out", o.sweepOut}, "the content folder", o.contentDir, true);
    if (o.resave) {
        // A rewrite of the content writes every file of the folder it keeps.
        std::error_code ec;
        for (fs::recursive_directory_iterator it(o.contentDir, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec)) outputs.push_back({"--resave", it->path().string()});
    }
    std::vector<Place> places;
    // Keeps places[i] the Place of outputs[i], so `outputs` must be complete by now.
    for (const Output& out : outputs) places.push_back(Find(out.path));
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (const GuardedPath& g : guarded) {
            const Place at = Find(g.path);
            if (g.folder ? Inside(places[i], at) : Same(places[i], at))
                return Refusal(outputs[i], g.what, g.path, g.folder);
        }
        // Compares a pair once and names the later output: `--trace a.json --record ./a.json` is
        // refused with --record as the one that would overwrite.
        for (std::size_t j = 0; j < i; ++j)
            if (Same(places[i], places[j]) && outputs[i].option != "--resave")
                return Refusal(outputs[i], "what " + outputs[j].option + " writes,", outputs[j].path, false);
    }
    return {};
}

}  // namespace skycrowd::app
