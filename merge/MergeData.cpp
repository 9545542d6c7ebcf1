/*
 * Answers level queries by list position: with four templates the highest level is 3 and Level(4)
 * is null.
 */
#include "merge/MergeData.h"

namespace skycrowd {

int MergeData::HighestLevel() const {
    return int(Levels.size()) - 1;
}

StickmanMergeController* MergeData::Level(int level) const {
    if (level < 0 || level >= int(Levels.size())) return nullptr;
    return Levels[std::size_t(level)].get();
}

}  // namespace skycrowd
