#include <gtest/gtest.h>

#include "save/SaveLoadData.h"

namespace skycrowd {
namespace {

const char* kDefaultDocument =
    R"({"Game":{"Level":{"Value":0},"Coins":{"Value":0},"StickmansBought":{"Value":1},"TutorialShown":{"Value":false},"SecondStickmanBought":{"Value":false}},"Settings":{"SoundEnabled":{"Value":true},"VibrationEnabled":{"Value":true}},"TutorialData":{"Passed":{"Value":[]}},"MergeData":{"SkinsIndexes":[{"Value":-1},{"Value":-1},{"Value":-1},{"Value":-1},{"Value":-1},{"Value":-1},{"Value":-1},{"Value":-1},{"Value":-1}]}})";

TEST(SaveLoadData, DefaultRecordIsWrittenByteForByte) {
    SaveLoadData d;
    EXPECT_EQ(d.ToJson(), kDefaultDocument);
}

TEST(SaveLoadData, DocumentReadBackGivesTheSameValues) {
    SaveLoadData a;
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
    EXPECT_EQ(b.Game.Coins.Value(), 1234);
    EXPECT_EQ(b.TutorialData.Passed.Value(), (std::vector<int>{0, 3}));
}

TEST(SaveLoadData, MissingAndUnknownKeysKeepDefaults) {
    SaveLoadData d;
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

TEST(StoredValue, SetRuleRaisesOnlyOnRealChanges) {
    StoredValue<int> v(3);
    std::vector<int> seen;
    engine::HandlerKey key{&seen, nullptr};
    v.OnValueChanged.Add(key, [&](int x) { seen.push_back(x); });
    v.Value(3);
    v.Value(4);
    v.Value(4);
    v.Value(-1);
    EXPECT_EQ(seen, (std::vector<int>{4, -1}));

    StoredValue<std::vector<int>> list;
    int raised = 0;
    list.OnValueChanged.Add(key, [&](std::vector<int>) { ++raised; });
    list.Edit().push_back(1);  // in place: not a set
    EXPECT_EQ(raised, 0);
    list.Value(list.Value());  // the very same list
    EXPECT_EQ(raised, 0);
    list.Value(std::vector<int>{1});  // another list object, equal contents: still a set
    EXPECT_EQ(raised, 1);
}

}  // namespace
}  // namespace skycrowd
