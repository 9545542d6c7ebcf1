/*
 * Checks how the save record turns into JSON text and back, and when a stored value tells its
 * subscribers that it changed. Text that is not a JSON object makes FromJson return ok = false.
 * With any other document here it loads what it can, steps over values it cannot use and returns a
 * warning for each of them. The record tests fill a record in code or from a literal document,
 * then compare values, warnings or the rewritten text. The last test works on StoredValue alone,
 * with no document.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "save/SaveLoadData.h"

namespace skycrowd {
namespace {

// The whole text of an untouched record, compared as a string: a reordered key or an added space
// fails the test even though the JSON would mean the same.
const char* kDefaultDocument =
    R"({"Game":{"Level":{"Value":0},"Coins":{"Value":0},"StickmansBought":{"Value":1},"TutorialShown":{"Value":false},"SecondStickmanBought":{"Value":false}},"Settings":{"SoundEnabled":{"Value":true},"VibrationEnabled":{"Value":true}},"TutorialData":{"Passed":{"Value":[]}},"MergeData":{"SkinsIndexes":[{"Value":-1},{"Value":-1},{"Value":-1},{"Value":-1},{"Value":-1},{"Value":-1},{"Value":-1},{"Value":-1},{"Value":-1}]}})";

TEST(SaveLoadData, DefaultRecordIsWrittenByteForByte) {
    SaveLoadData d;
    EXPECT_EQ(d.ToJson(), kDefaultDocument);
}

TEST(SaveLoadData, DocumentReadBackGivesTheSameValues) {
    SaveLoadData a;
    // Each value loaded below differs from its default, so a field lost on the way to b shows up
    // as a difference.
    a.Game.Level.Load(7);
    a.Game.Coins.Load(1234);
    a.Game.StickmansBought.Load(4);
    a.Game.TutorialShown.Load(true);
    a.Settings.VibrationEnabled.Load(false);
    a.TutorialData.Passed.Load({0, 3});
    a.MergeData.SkinsIndexes[2]->Load(1);
    a.MergeData.SkinsIndexes[8]->Load(3);
    SaveLoadData b;
    ASSERT_TRUE(b.FromJson(a.ToJson()).ok);
    EXPECT_EQ(b.ToJson(), a.ToJson());
    // Equal texts alone would not notice a field that ToJson leaves out, since it would be absent
    // from both; these two are read directly.
    EXPECT_EQ(b.Game.Coins.Value(), 1234);
    EXPECT_EQ(b.TutorialData.Passed.Value(), (std::vector<int>{0, 3}));
}

TEST(SaveLoadData, MissingAndUnknownKeysKeepDefaults) {
    SaveLoadData d;
    // Unknown keys stand at both depths, inside Game and beside it, and neither earns a warning.
    // MergeData is absent, so its nine default cells must survive.
    auto r = d.FromJson(R"({"Game":{"Coins":{"Value":12},"Future":{"Value":1}},"Unknown":{"x":1}})");
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(d.Game.Coins.Value(), 12);
    EXPECT_EQ(d.Game.StickmansBought.Value(), 1);
    ASSERT_EQ(d.MergeData.SkinsIndexes.size(), 9u);
    for (auto& c : d.MergeData.SkinsIndexes) EXPECT_EQ(c->Value(), -1);
}

TEST(SaveLoadData, CellsTakeTheDocumentsCountStartingAtZero) {
    SaveLoadData d;
    // The array replaces the nine default cells instead of filling the first three. A cell made
    // for the document starts at 0, so the empty object in the middle reads as 0 and not as the -1
    // of a fresh record.
    ASSERT_TRUE(d.FromJson(R"({"MergeData":{"SkinsIndexes":[{"Value":2},{},{"Value":-1}]}})").ok);
    ASSERT_EQ(d.MergeData.SkinsIndexes.size(), 3u);
    EXPECT_EQ(d.MergeData.SkinsIndexes[0]->Value(), 2);
    EXPECT_EQ(d.MergeData.SkinsIndexes[1]->Value(), 0);
    EXPECT_EQ(d.MergeData.SkinsIndexes[2]->Value(), -1);
}

TEST(SaveLoadData, BadDocumentsAreReportedNotThrown) {
    struct Case {
        const char* text;
        bool ok;
        std::size_t warnings;
    };
    // The first four are unreadable or have no object at the root, so they fail as a whole with no
    // warnings. The others load with one warning per wrong type: 1.5 for an int and 1 for a bool
    // make two, and so do a number for Game and an object for the cell array.
    const Case cases[] = {
        {"", false, 0},
        {"{\"Game\":", false, 0},
        {"[1,2,3]", false, 0},
        {"null", false, 0},
        {R"({"Game":{"Coins":{"Value":"lots"}}})", true, 1},
        {R"({"Game":{"Level":{"Value":1.5}},"Settings":{"SoundEnabled":{"Value":1}}})", true, 2},
        {R"({"Game":7,"MergeData":{"SkinsIndexes":{"a":1}}})", true, 2},
    };
    for (const Case& c : cases) {
        SaveLoadData d;
        auto r = d.FromJson(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(r.warnings.size(), c.warnings) << c.text;
        EXPECT_EQ(d.Game.Coins.Value(), 0) << c.text;
    }
}

// Every stored integer must fit an int: anything wider keeps the default (it used to wrap, keeping or
// flipping the sign), and the warning names the field.
TEST(SaveLoadData, IntegersOutsideTheirTypeKeepTheDefaultAndNameTheField) {
    struct Case {
        const char* text;
        int coins;            // Game.Coins afterwards
        const char* warning;  // the field named; null: no warning
    };
    // The first two rows are the limits of int and must load unchanged. Some wide values would
    // look harmless if cut to 32 bits: 4294967306 is 2^32 + 10 and would read as 10, while
    // 4294967297 would read as 1, which is the default of StickmansBought, so there only the
    // warning tells the two apart. 1e10 is a whole number but JSON parses it as floating point,
    // hence the type warning and not the range one.
    const Case cases[] = {
        {R"({"Game":{"Coins":{"Value":2147483647}}})", 2147483647, nullptr},
        {R"({"Game":{"Coins":{"Value":-2147483648}}})", -2147483648, nullptr},
        {R"({"Game":{"Coins":{"Value":2147483648}}})", 0, "Game.Coins.Value: 2147483648 is outside"},
        {R"({"Game":{"Coins":{"Value":-2147483649}}})", 0, "Game.Coins.Value: -2147483649 is outside"},
        {R"({"Game":{"Coins":{"Value":3000000000}}})", 0, "Game.Coins.Value: 3000000000 is outside"},
        {R"({"Game":{"Coins":{"Value":4294967306}}})", 0, "Game.Coins.Value: 4294967306 is outside"},
        {R"({"Game":{"Coins":{"Value":18446744073709551615}}})", 0, "Game.Coins.Value: 18446744073709551615"},
        {R"({"Game":{"Coins":{"Value":-9223372036854775808}}})", 0, "Game.Coins.Value: -9223372036854775808"},
        {R"({"Game":{"Coins":{"Value":1e10}}})", 0, "Game.Coins.Value: expected an integer"},
        {R"({"Game":{"Coins":{"Value":300.5}}})", 0, "Game.Coins.Value: expected an integer, found 300.5"},
        {R"({"Game":{"Level":{"Value":99999999999}}})", 0, "Game.Level.Value: 99999999999 is outside"},
        {R"({"Game":{"StickmansBought":{"Value":4294967297}}})", 0, "Game.StickmansBought.Value: 4294967297"},
        {R"({"TutorialData":{"Passed":{"Value":[1,99999999999,"x",2]}}})", 0,
         "TutorialData.Passed.Value[1]: 99999999999 is outside"},
        {R"({"MergeData":{"SkinsIndexes":[{"Value":3},{"Value":-4294967297}]}})", 0,
         "MergeData.SkinsIndexes[1].Value: -4294967297 is outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SaveLoadData d;
        const auto r = d.FromJson(c.text);
        // A value out of range does not fail the document; ok stays true and only the field is
        // affected.
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(d.Game.Coins.Value(), c.coins);
        EXPECT_EQ(d.Game.Level.Value(), 0);
        EXPECT_EQ(d.Game.StickmansBought.Value(), 1);
        if (!c.warning) {
            EXPECT_TRUE(r.warnings.empty());
            continue;
        }
        ASSERT_FALSE(r.warnings.empty());
        // Only the first warning is compared, as a substring. The list row gives two, and its
        // first is for index 1, so entries are reported in document order.
        EXPECT_NE(r.warnings[0].find(c.warning), std::string::npos) << r.warnings[0];
    }
    // What a list or a cell could hold stays; only the bad entries go (or read as 0 in a cell).
    SaveLoadData d;
    // Three warnings: the wide number and the "x" in the list, and the wide number in the second
    // cell. The list closes up to {1, 2}, while the bad cell keeps its place so that the cell
    // count still matches the document.
    const auto r = d.FromJson(R"({"TutorialData":{"Passed":{"Value":[1,99999999999,"x",2]}},)"
                              R"("MergeData":{"SkinsIndexes":[{"Value":3},{"Value":-4294967297}]}})");
    EXPECT_EQ(r.warnings.size(), 3u);
    EXPECT_EQ(d.TutorialData.Passed.Value(), (std::vector<int>{1, 2}));
    ASSERT_EQ(d.MergeData.SkinsIndexes.size(), 2u);
    EXPECT_EQ(d.MergeData.SkinsIndexes[0]->Value(), 3);
    EXPECT_EQ(d.MergeData.SkinsIndexes[1]->Value(), 0);
}

// A warning quotes the stored value cut short, between characters: it is written into JSON later.
TEST(SaveLoadData, WarningsCutQuotedValuesBetweenCharacters) {
    // One single-byte letter, then thirty two-byte characters, 61 bytes in all. The letter shifts
    // the characters to odd offsets, so a cut after an even number of bytes would split one.
    std::string value = "a";
    for (int i = 0; i < 30; ++i) value += "\xC3\xA9";
    SaveLoadData d;
    const auto r = d.FromJson(R"({"Game":{"Coins":{"Value":")" + value + R"("}}})");
    ASSERT_EQ(r.warnings.size(), 1u);
    const std::string& w = r.warnings[0];
    EXPECT_NE(w.find("found \"a\xC3\xA9"), std::string::npos) << w;
    EXPECT_NE(w.find("..."), std::string::npos) << w;
    // With its default settings dump() throws on invalid UTF-8, which half a character would be.
    EXPECT_NO_THROW((void)nlohmann::json(w).dump()) << w;
}

// The price is StickmansBought times the reward: a count below 1 would make units free or pay for them.
TEST(SaveLoadData, UnitsBoughtBelowOneReadAsOne) {
    // All three fit an int, so the range check lets them through and the lower bound has to catch
    // them. They are strings because the same text goes into the document and into the expected
    // warning.
    for (const char* value : {"0", "-5", "-2147483648"}) {
        SCOPED_TRACE(value);
        SaveLoadData d;
        const auto r = d.FromJson(std::string(R"({"Game":{"StickmansBought":{"Value":)") + value +
                                  R"(},"Coins":{"Value":9}}})");
        EXPECT_EQ(d.Game.StickmansBought.Value(), 1);
        // Coins come after the bad count in the document and must still load.
        EXPECT_EQ(d.Game.Coins.Value(), 9);
        ASSERT_EQ(r.warnings.size(), 1u);
        EXPECT_NE(r.warnings[0].find("Game.StickmansBought.Value: " + std::string(value) + " is below 1"),
                  std::string::npos)
            << r.warnings[0];
    }
}

TEST(StoredValue, SetRuleRaisesOnlyOnRealChanges) {
    StoredValue<int> v(3);
    std::vector<int> seen;
    engine::HandlerKey key{&seen, nullptr};
    v.OnValueChanged.Add(key, [&](int x) { seen.push_back(x); });
    v.Value(3);
    v.Value(4);
    v.Value(4);
    v.Value(-1);
    // Starting from 3, setting 3 is no change, 4 is raised once, the repeated 4 is not, and -1 is
    // raised.
    EXPECT_EQ(seen, (std::vector<int>{4, -1}));

    StoredValue<std::vector<int>> list;
    int raised = 0;
    list.OnValueChanged.Add(key, [&](std::vector<int>) { ++raised; });
    // Code that changes a list through Edit() gets no event, so whatever listens for changes does
    // not hear of it.
    list.Edit().push_back(1);  // in place: not a set
    EXPECT_EQ(raised, 0);
    list.Value(list.Value());  // the very same list
    EXPECT_EQ(raised, 0);
    // Lists are told apart by object, not by contents: the stored list is already {1}, yet setting
    // a separate {1} raises the event.
    list.Value(std::vector<int>{1});  // another list object, equal contents: still a set
    EXPECT_EQ(raised, 1);
}

}  // namespace
}  // namespace skycrowd
