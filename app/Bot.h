#pragma once
// The headless player: starts each level, steers the flying crowd's height towards the best gate ahead
// by drag events (as a finger would), and after each level end goes on to the next level or the retry.
// Records what happened to the crowd for the report.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "app/LevelLog.h"
#include "engine/core/Object.h"

namespace engine {
class World;
}

namespace skycrowd {
class MultiplierGate;
class SlideController;
}  // namespace skycrowd

namespace skycrowd::app {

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
    bool gatesSearched_ = false;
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
