#pragma once
// LevelLog: what happened to the crowd in each level of a run, whoever plays it (the bot, an input script,
// a player in the window). It listens to the game controller and the event hub from construction on, so
// it must be made before the first level starts to see that level; it reads nothing else.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"

namespace engine {
class World;
}

namespace skycrowd {
class CrowdHart;
class GameC;
class SlideController;
}  // namespace skycrowd

namespace skycrowd::app {

struct LevelRecord {
    /// One change of the crowd's size by a gate or a fight, in the order they happened.
    struct Size {
        std::string after;  // "gate" or "fight"
        int count = 0;
    };
    int level = 0;
    std::string result;  // "won", "lost", or "unfinished"
    std::string lostTo;  // with "lost": "boss" once the boss fight had begun, else "flight"
    int unitsAtStart = 0;
    std::vector<Size> sizes;
    int atLanding = -1;
    float bossHp = 0;
    int coinsBefore = 0;
    int coinsAfter = 0;
    double seconds = 0;  // game time from the start tap to the level's end
    // The course as played, for the sweep's figures:
    int rows = 0;           // rows of gates in the level
    int rowsPassed = 0;     // rows the crowd's front had flown through when the level ended
    int peakRow = 0;        // rows passed when the crowd first reached its maximum; 0 when it never did
    double takeoff = -1;    // game seconds from the start tap until steering took hold; -1 never
    double bossFight = -1;  // game seconds from the boss fight's start to the level's end; -1 no fight
    double controlled = 0;  // game seconds in which steering had an effect, whoever steered

    std::vector<int> After(const std::string& kind) const;
    /// "won", "lost to the boss", "lost in flight", "unfinished".
    std::string Outcome() const;
};

class LevelLog {
  public:
    explicit LevelLog(engine::World& world);
    ~LevelLog();
    LevelLog(const LevelLog&) = delete;
    LevelLog& operator=(const LevelLog&) = delete;

    /// Call once a frame (before World::Step): listens to the game controller as soon as there is one, and
    /// samples what events do not tell (the crowd's front, whether steering takes hold).
    void Hook();
    /// Every level that has ended, in order.
    const std::vector<LevelRecord>& records() const { return records_; }

    nlohmann::ordered_json ReportJson() const;
    /// Three or four lines a level, as the headless summary prints them.
    std::string ReportText() const;

  private:
    void OnLevelStart(int level);
    void OnGameStarted();
    void OnLevelEnd(bool win);
    void OnCountChanged(int count);
    void OnMultiplie();
    void OnFlyEnded();
    void OnFightEnded();
    void OnBossfightStarted();
    void Sample();
    /// Rows of gates whose z lies behind `z`.
    int RowsBehind(float z) const;
    void Unhook();

    engine::World& world_;
    engine::Ref<GameC> game_;       // the controller whose events are heard
    engine::Ref<CrowdHart> crowd_;  // the crowd whose count is heard, for the level in play
    bool started_ = false;          // the run of the current level has begun
    bool countAfterGate_ = false;
    int lastCount_ = 0;  // the crowd's count as last reported
    double startTime_ = 0;
    std::vector<float> rowZ_;        // z of each row of gates of the level in play, along the track
    float frontZ_ = -1e30f;          // the furthest the crowd's front unit has been
    double lastSampleAt_ = -1;       // time of the previous sample
    double bossStartedAt_ = -1;
    engine::Ref<SlideController> slide_;
    bool slideSearched_ = false;
    std::vector<LevelRecord> records_;
    LevelRecord current_;
};

}  // namespace skycrowd::app
