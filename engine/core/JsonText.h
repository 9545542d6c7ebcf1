#pragma once
// JsonText: the one way the game turns JSON into text it writes (reports, traces, analytics lines, save
// documents, recordings), and the one way it shortens text for messages.
//
// Strings reach JSON from outside (scene files, parser messages that quote the bytes they stopped at, paths
// the player typed), so they may hold bytes that are not UTF-8; written as they are, those would make
// nlohmann's dump() throw. Here every such byte becomes U+FFFD instead.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

/// The JSON text of `value` (`indent` as dump(): -1 for one line); invalid UTF-8 becomes U+FFFD. Never
/// throws. `ascii` escapes every character beyond ASCII as \uXXXX.
std::string JsonText(const nlohmann::json& value, int indent = -1, bool ascii = false);
std::string JsonText(const nlohmann::ordered_json& value, int indent = -1, bool ascii = false);

/// Length of the longest prefix of `text` no longer than `max` bytes that ends on a character boundary
/// (a UTF-8 sequence is never split; a stray byte counts as one character).
std::size_t CharacterPrefix(std::string_view text, std::size_t max);

/// `text` itself when it has at most `limit` bytes; otherwise its first characters within `limit` - 3 bytes
/// and "...". Cut only between characters.
std::string ShortText(std::string_view text, std::size_t limit = 40);

}  // namespace engine
