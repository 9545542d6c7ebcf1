#pragma once
// The campaign's rules of one level scene, as --validate states them (docs/validate.md, "A level's
// course"): the first choice comes before the first fight, the boss's fight ends in time, and the crowd
// cannot fill up before the last row of gates.
#include <string>
#include <vector>

namespace engine {
class Component;
}

namespace skycrowd::app {

/// The longest boss fight a level may have, game seconds from its start to the boss's death.
inline constexpr double kMaxBossFightSeconds = 12.0;
/// Gates within this many units of z of each other form one row of the course (the rules, the level log and
/// the bot count rows alike; not MultiplierGate's own row of gates that name each other).
inline constexpr float kGateRowDepth = 4.0f;
/// The board the rule of the crowd's maximum assumes: every plate holds a unit of the first level.
inline constexpr int kFullBoardUnits = 9;

/// Seconds from the fight's start to the health step that reaches 0, in the boss's own float arithmetic;
/// a negative value when the health never reaches 0 (no loss per second, no steps).
double BossFightSeconds(float startHP, float damagePerSecond, float takeTamagePerSecond);

struct LevelPart {
    const engine::Component* component;
    std::string named;  // "file: object 'Path' (id 'x')", how a fault names it
};

/// Appends the faults of the level's course among `parts` (every component built from the scene).
void LevelCourseFaults(const std::string& file, const std::vector<LevelPart>& parts,
                       std::vector<std::string>& out);

}  // namespace skycrowd::app
