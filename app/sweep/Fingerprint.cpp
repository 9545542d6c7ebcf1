#include "app/sweep/Fingerprint.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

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
    std::vector<std::string> files;
    const fs::path root = dir;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::follow_directory_symlink, ec), end;
         !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path().lexically_relative(root).generic_string());
    if (ec) {
        error = "cannot list " + dir + ": " + ec.message();
        return false;
    }
    // Byte order, not the directory's order, so that every machine gets the same word.
    std::sort(files.begin(), files.end());
    std::uint64_t hash = Fnv1a64("");
    std::vector<char> buf(1 << 16);
    for (const std::string& name : files) {
        std::ifstream in(root / name, std::ios::binary);
        if (!in) {
            error = "cannot read " + (root / name).string();
            return false;
        }
        std::string bytes;
        while (in.read(buf.data(), std::streamsize(buf.size())) || in.gcount() > 0)
            bytes.append(buf.data(), std::size_t(in.gcount()));
        // The path and the size in front of the bytes: moving bytes from one file to the next changes the
        // word.
        hash = Fnv1a64(name, hash);
        hash = Fnv1a64(std::string_view("\0", 1), hash);
        hash = Fnv1a64(std::to_string(bytes.size()) + '\0', hash);
        hash = Fnv1a64(bytes, hash);
    }
    char word[32];
    std::snprintf(word, sizeof word, "fnv1a64:%016llx", static_cast<unsigned long long>(hash));
    out = word;
    return true;
}

}  // namespace skycrowd::app
