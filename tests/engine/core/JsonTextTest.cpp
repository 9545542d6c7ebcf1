#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"

namespace engine {
namespace {

// True when every byte of `text` belongs to a whole, well-formed UTF-8 sequence.
bool WellFormed(const std::string& text) {
    return nlohmann::json::accept("\"" + text + "\"");
}

std::string Repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(ShortText, CutsOnlyBetweenCharacters) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"short", "short"},
        {Repeat("x", 40), Repeat("x", 40)},
        {Repeat("x", 41), Repeat("x", 37) + "..."},
        // Two-byte characters after one ASCII byte: byte 37 falls inside the nineteenth.
        {"a" + Repeat("\xC3\xA9", 30), "a" + Repeat("\xC3\xA9", 18) + "..."},
        {"\"a" + Repeat("\xC3\xA9", 30) + "\"", "\"a" + Repeat("\xC3\xA9", 17) + "..."},
        // Three- and four-byte characters.
        {Repeat("\xE2\x82\xAC", 20), Repeat("\xE2\x82\xAC", 12) + "..."},
        {"x" + Repeat("\xF0\x9F\x98\x80", 12), "x" + Repeat("\xF0\x9F\x98\x80", 9) + "..."},
        // A stray byte is a character of its own; a sequence cut short by the end is bytes of their own.
        {Repeat("x", 36) + "\xE9" + Repeat("x", 10), Repeat("x", 36) + "\xE9" + "..."},
        {Repeat("x", 36) + "\xE2\x82" + Repeat("x", 10), Repeat("x", 36) + "\xE2" + "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string cut = ShortText(c.text);
        EXPECT_EQ(cut, c.expected);
        EXPECT_LE(cut.size(), 40u);
    }
    // Well-formed text stays well formed at every length and limit.
    const std::string mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" + Repeat("b\xC3\xA9\xE2\x82\xAC", 6);
    for (std::size_t limit = 4; limit <= mixed.size() + 1; ++limit) {
        const std::string cut = ShortText(mixed, limit);
        EXPECT_TRUE(WellFormed(cut)) << limit;
        EXPECT_LE(cut.size(), std::max(limit, std::size_t(3)));
    }
}

TEST(CharacterPrefix, NeverEndsInsideASequence) {
    const std::string text = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // 2 + 3 + 4 + 1 bytes
    const std::size_t expected[] = {0, 0, 2, 2, 2, 5, 5, 5, 5, 9, 10, 10};
    for (std::size_t max = 0; max < std::size(expected); ++max)
        EXPECT_EQ(CharacterPrefix(text, max), expected[max]) << max;
}

TEST(JsonText, BytesThatAreNotUtf8AreReplacedNotThrown) {
    struct Case {
        std::string value;
        std::string expected;  // the dumped string, quotes included
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"caf\xE9", "\"caf\xEF\xBF\xBD\""},            // a Latin-1 byte
        {"save/\xFF/db", "\"save/\xEF\xBF\xBD/db\""},  // a path byte no encoding has
        {"\xC3", "\"\xEF\xBF\xBD\""},                  // a sequence cut at its end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(JsonText(nlohmann::json(c.value)), c.expected);
        nlohmann::ordered_json line;
        line["why"] = c.value;
        EXPECT_EQ(JsonText(line), "{\"why\":" + c.expected + "}");
        EXPECT_TRUE(nlohmann::json::accept(JsonText(nlohmann::json{{"a", {c.value}}}, 2)));
    }
    // Escaped to ASCII, as the scene writer asks.
    EXPECT_EQ(JsonText(nlohmann::json("\xC3\xA9\xE9"), -1, true), "\"\\u00e9\\ufffd\"");
}

}  // namespace
}  // namespace engine
