#pragma once
// The fingerprint of a content folder: which files it holds and what they say, as one short word. A sweep
// writes it at the head of its CSV and shards, so a table says what it measured and shards of different
// content are never merged.
#include <cstdint>
#include <string>
#include <string_view>

namespace skycrowd::app {

/// 64-bit FNV-1a of `bytes`, continuing from `hash` (start with the offset basis, the default).
std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ull);

/// "fnv1a64:" and 16 hex digits over every regular file under `dir`, taken in byte order of their relative
/// paths: each path, its size and its bytes; a link inside the folder counts as its path and where it
/// leads (its target's bytes count under the target's name). False with the reason when a file cannot be
/// read or a link leads out of the folder (nothing outside it is read).
bool ContentFingerprint(const std::string& dir, std::string& out, std::string& error);

}  // namespace skycrowd::app
