#pragma once
// The headless player: starts each level, steers the flying crowd's height towards the best gate ahead
// by drag events (as a finger would), and after each level end goes on to the next level or the retry.
// Records what happened to the crowd for the report. Three skills: `good` steers as above, `random` slides
// at random moments by random amounts (seeded), `never` starts and never touches the glass again.
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "app/LevelLog.h"
#include "engine/core/Object.h"

namespace engine {
class World;
}

namespace skycrowd {
class EnemyGroup;
class MultiplierGate;
class SlideController;
}  // namespace skycrowd

namespace skycrowd::app {

enum class BotSkill { Never, Random, Good };

/// "never", "random", "good".
const char* SkillName(BotSkill skill);
std::optional<BotSkill> SkillFromName(std::string_view name);

/// Where the bot puts a finger to take or drop the unit of the board's plate `plate` (0..8, cell order), in
/// screen pixels: a point of the plate that no unit in front covers. False without a board, a camera or
/// that plate.
bool PlatePoint(engine::World& world, int plate, engine::Vec2& at);

class Bot {
public:
    /// Plays until `levels` levels have ended.
    Bot(engine::World& world, int levels);
    ~Bot();

    /// Decides and queues this frame's input; call before every World::Step.
    void BeforeStep();
    /// Writes every tap and pointer event the bot makes as an input script.
    void SetRecorder(std::ostream* out) { record_ = out; }
    /// How the bot steers in flight; `seed` drives the random skill's slides.
    void SetSkill(BotSkill skill, std::uint64_t seed);
    /// Merges every pair of equal units before the start, not only to make room.
    void SetMergeEagerly(bool on) { mergeEagerly_ = on; }
    /// Set when the bot could not act (a control it needs is missing).
    const std::string& error() const { return error_; }
    bool done() const { return int(records().size()) >= levels_ && !records().empty() && finished_; }
    const std::vector<LevelRecord>& records() const { return log_.records(); }
    const LevelLog& log() const { return log_; }

private:
    enum class Phase { WaitLevel, Ready, Running, Ended };
    /// One step of the bot's hand on the board: a tap on a control, or a drag from one point to another.
    struct BoardAction {
        enum class Kind { Tap, Down, Move, Up } kind = Kind::Tap;
        std::string tap;    // Tap: a control's object name
        engine::Vec2 at{0}; // pointer events: screen pixels
    };

    void OnLevelStart(int level);
    void OnLevelEnd(bool win);
    /// The level's gates, found once at the start.
    void FindGates();  // and the enemy groups
    /// Slides towards `target` height as a finger would.
    void SteerTowards(float target);
    void SteerRandomly();
    /// The good skill: when the next thing ahead (before `rowZ`) is a group that leaves room above or
    /// below it, the height to fly past it, until the crowd's last unit (at `backZ`) is past it too.
    bool Avoid(float backZ, float rowZ, float minY, float maxY, float& target);
    void HookLevel();
    void Steer();
    void Drag(float pixelsY);
    /// Plans the board before the start: buy while the coins allow, merge a pair when the plates are full.
    bool PlanBoard();
    /// Carries out the next board action; false when there is none left.
    bool DoBoardAction();
    bool Tap(const std::string& control);
    bool Shown(const std::string& control);
    void Pointer(const char* kind, engine::Vec2 at);
    void Record(const char* kind, const std::string& control, engine::Vec2 at);
    void Release();
    double now() const;

    engine::World& world_;
    int levels_;
    Phase phase_ = Phase::WaitLevel;
    double phaseSince_ = 0;
    double endScreenSince_ = -1;  // when the end screen's button showed; -1 until it does
    bool hooked_ = false;
    bool finished_ = false;
    LevelLog log_;
    std::vector<BoardAction> board_;
    std::vector<engine::Ref<MultiplierGate>> gates_;
    std::vector<engine::Ref<EnemyGroup>> groups_;  // the level's, found with its gates (none come later)
    BotSkill skill_ = BotSkill::Good;
    std::mt19937_64 random_{1};
    double nextSlideAt_ = 0;  // random skill: when the next slide starts
    double slideUntil_ = 0;   // and when the current one ends
    float slideTarget_ = 0;
    engine::Ref<SlideController> slide_;
    double nextActionAt_ = 0;
    int boardRounds_ = 0;
    std::string error_;
    std::ostream* record_ = nullptr;
    bool mergeEagerly_ = false;
    bool pressed_ = false;
    engine::Vec2 finger_{0.0f};
};

}  // namespace skycrowd::app
