#include "engine/content/ContentPath.h"

#include <filesystem>

namespace engine {

namespace fs = std::filesystem;

namespace {

// True when `p` is `root` or lies under it (both absolute and resolved).
bool Within(const fs::path& root, const fs::path& p) {
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q) {
        if (r->empty()) continue;  // the empty last element of a root written with a trailing slash
        if (q == p.end() || *r != *q) return false;
    }
    return true;
}

}  // namespace

bool ResolveInside(const std::string& root, const std::string& path, std::string& full, std::string& why) {
    const fs::path relative = path;
    if (path.empty()) {
        why = "is an empty path";
        return false;
    }
    if (relative.is_absolute() || relative.has_root_name()) {
        why = "is an absolute path; a content path is relative to the content folder";
        return false;
    }
    for (const fs::path& part : relative)
        if (part == "..") {
            why = "lies outside the content folder ('..' climbs out of it)";
            return false;
        }
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(fs::absolute(root, ec), ec);
    if (ec) {
        why = "cannot be resolved: " + root + ": " + ec.message();
        return false;
    }
    // One part at a time, each link replaced by where it leads, so that a link to a file not there (yet)
    // is judged by its target too.
    fs::path resolved = base;
    int hops = 0;
    for (const fs::path& part : relative) {
        if (part.empty() || part == ".") continue;
        resolved /= part;
        while (fs::is_symlink(fs::symlink_status(resolved, ec))) {
            const fs::path to = fs::read_symlink(resolved, ec);
            if (ec || ++hops > 40) {
                why = "cannot be resolved: " + (ec ? ec.message() : std::string("too many links"));
                return false;
            }
            resolved = fs::weakly_canonical(to.is_absolute() ? to : resolved.parent_path() / to, ec);
        }
    }
    if (!Within(base, resolved)) {
        why = "leads out of the content folder (through a link) to " + resolved.string();
        return false;
    }
    full = resolved.string();
    return true;
}

}  // namespace engine
