#include "app/sweep/Fingerprint.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/content/ContentPath.h"

namespace skycrowd::app {

std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash) {
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

bool ContentFingerprint(const std::string& dir, std::string& out, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    struct Entry {
        std::string name;
        std::string linkTo;  // a link's target, relative to the folder; empty for a file
    };
    std::vector<Entry> entries;
    const fs::path root = dir;
    // Links are not followed: one that stays inside is hashed as the name it gives its target (whose bytes
    // are hashed under the target's own name), one that leads out is refused. So the walk never leaves the
    // folder, and a link to a huge tree outside costs nothing but the refusal.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().lexically_relative(root).generic_string();
        if (it->is_symlink(ec)) {
            std::string full, why;
            if (!engine::ResolveInside(dir, name, full, why)) {
                error = dir + ": '" + name + "' " + why;
                return false;
            }
            const fs::path base = fs::weakly_canonical(root, ec);
            entries.push_back({name, fs::path(full).lexically_relative(base).generic_string()});
        } else if (it->is_regular_file(ec)) {
            entries.push_back({name, {}});
        }
    }
    if (ec) {
        error = "cannot list " + dir + ": " + ec.message();
        return false;
    }
    // Byte order, not the directory's order, so that every machine gets the same word.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    std::uint64_t hash = Fnv1a64("");
    std::vector<char> buf(1 << 16);
    for (const Entry& e : entries) {
        hash = Fnv1a64(e.name, hash);
        hash = Fnv1a64(std::string_view("\0", 1), hash);
        if (!e.linkTo.empty()) {
            hash = Fnv1a64(std::string("link") + '\0' + e.linkTo + '\0', hash);
            continue;
        }
        std::ifstream in(root / e.name, std::ios::binary);
        const std::uintmax_t size = fs::file_size(root / e.name, ec);
        if (!in || ec) {
            error = "cannot read " + (root / e.name).string();
            return false;
        }
        // The size in front of the bytes: moving bytes from one file to the next changes the word. The
        // bytes are hashed as they are read, a buffer at a time.
        hash = Fnv1a64(std::to_string(size) + '\0', hash);
        std::uintmax_t read = 0;
        while (in.read(buf.data(), std::streamsize(buf.size())) || in.gcount() > 0) {
            hash = Fnv1a64(std::string_view(buf.data(), std::size_t(in.gcount())), hash);
            read += std::uintmax_t(in.gcount());
        }
        if (in.bad() || read != size) {
            error = (root / e.name).string() + ": changed while it was read";
            return false;
        }
    }
    char word[32];
    std::snprintf(word, sizeof word, "fnv1a64:%016llx", static_cast<unsigned long long>(hash));
    out = word;
    return true;
}

}  // namespace skycrowd::app
