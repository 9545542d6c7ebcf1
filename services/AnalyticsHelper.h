#pragma once
// AnalyticsHelper: the one place the game talks to analytics. Keeps its own one-based level counter under
// "AH_GA_Level" in the key-value store, independent of the save record, and sends one progression event
// per level start, completion or failure ("Game", "Level_<counter>"), each also written to the on-screen log.
#include <string>

namespace skycrowd {

class AnalyticsHelper {
public:
    AnalyticsHelper() = delete;
    static constexpr const char* LevelKey = "AH_GA_Level";

    static void Init();
    static void StartLevel();
    static void CompleteLevel();
    static void FailLevel();

    /// Forgets a started level (a new game session in tests).
    static void ResetForTests();

private:
    static int GetCurrentLevelIndex();
    static std::string GetCurrentLevelName();
    static void IncrementLevel();

    static bool _levelWasStarted;
};

}  // namespace skycrowd
