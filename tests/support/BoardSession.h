#pragma once
// What a stored save document must hold between the actions of a session on the merge board (purchases,
// merges, moves, swaps; no level ends), given the record the session started from. Header-only, so the
// tests that run the real binary can use it too.
//
// Between actions: the coins paid are exactly the prices of the units bought (the n-th unit costs n times
// the reward), and the board's worth (a unit of merge level k is worth 2^k level-0 units, so a merge keeps
// it) grew by one for every unit bought. A document written in the middle of an action breaks one of
// them: coins paid for a unit not counted or not on the board, a unit lifted from its plate and not yet
// put down, or on two plates at once.
#include <cstdint>
#include <string>

#include "save/SaveLoadData.h"

namespace skycrowd::test {

struct BoardSessionStart {
    int level = 0;
    int coins = 0;
    int bought = 1;
    std::int64_t worth = 0;  // of the board's units
    int reward = 0;          // coinRewardPerLevel: the n-th unit costs n × reward
};

/// Worth of the cells, in level-0 units; -1 for a cell no merge can reach (negative below -1, too high).
inline std::int64_t BoardWorth(const SaveLoadData& d) {
    std::int64_t worth = 0;
    for (const auto& cell : d.MergeData.SkinsIndexes) {
        const int v = cell ? cell->Value() : -1;
        if (v < -1 || v > 40) return -1;
        if (v >= 0) worth += std::int64_t(1) << v;
    }
    return worth;
}

inline BoardSessionStart StartOf(const SaveLoadData& d, int reward) {
    return {d.Game.Level.Value(), d.Game.Coins.Value(), d.Game.StickmansBought.Value(), BoardWorth(d),
            reward};
}

/// Empty when `doc` is a state between actions of a session that began at `start`; else what is wrong.
inline std::string BoardSessionFault(const std::string& doc, const BoardSessionStart& start) {
    SaveLoadData d;
    const SaveLoadData::ReadResult r = d.FromJson(doc);
    if (!r.ok || !r.warnings.empty()) return "the document does not read cleanly";
    const GameData& g = d.Game;
    if (g.Level.Value() != start.level) return "the level changed: " + std::to_string(g.Level.Value());
    const int bought = g.StickmansBought.Value();
    if (bought < start.bought) return "fewer units bought than at the start: " + std::to_string(bought);
    std::int64_t paid = 0;
    for (int n = start.bought; n < bought; ++n) paid += std::int64_t(n) * start.reward;
    const std::int64_t expectCoins = start.coins - paid;
    if (g.Coins.Value() != expectCoins)
        return "coins " + std::to_string(g.Coins.Value()) + " with " + std::to_string(bought) +
               " units bought; the purchases leave " + std::to_string(expectCoins);
    if (d.MergeData.SkinsIndexes.size() != 9)
        return std::to_string(d.MergeData.SkinsIndexes.size()) + " cells instead of 9";
    const std::int64_t worth = BoardWorth(d);
    const std::int64_t expectWorth = start.worth + (bought - start.bought);
    if (worth != expectWorth)
        return "the board is worth " + std::to_string(worth) + " level-0 units with " +
               std::to_string(bought) + " bought; it should be worth " + std::to_string(expectWorth);
    return "";
}

}  // namespace skycrowd::test
