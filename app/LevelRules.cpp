/*
 * Checks the course of one level from its built components, without playing it, and adds a message
 * for each fault found. LevelCourseFaults first looks up the mover and the crowd, then judges
 * bosses through BossFightSeconds while it collects gates and enemy groups. It sorts both along z
 * and joins close gates into rows. On that sorted course it tests that a row of gates comes before
 * the first group, and follows the size of a full board's crowd up to the row before the last.
 */
#include "app/LevelRules.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "crowd/CrowdHart.h"
#include "crowd/Mover.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ValidationReport.h"
#include "level/Boss.h"
#include "level/EnemyGroup.h"
#include "level/MultiplierGate.h"
#include "level/SmartEnemyGroup.h"

namespace skycrowd::app {
namespace {

std::string Number(double v) {
    return engine::ValidationReport::Number(float(v));
}

float Z(const engine::Component* c) {
    return c->gameObject().transform().position().z;
}


struct Row {
    float z = 0;
    int best = 1;
};

struct Group {
    // Points into the caller's `parts`, so a Group must not outlive the call.
    const LevelPart* part;
    float z = 0;
    bool spansBand = true;  // its volume covers the crowd's whole band of height: no crowd flies past it
    int enemies = 0;        // how many a full board meets
};

}  // namespace

double BossFightSeconds(float startHP, float damagePerSecond, float takeTamagePerSecond) {
    // Written as negated comparisons so that NaN rates land here too.
    if (!(takeTamagePerSecond > 0.0f) || !(damagePerSecond > 0.0f)) return startHP <= 0.0f ? 0.0 : -1.0;
    float hp = startHP;
    // Repeats the subtraction instead of dividing, so that float rounding adds up step by step:
    // health 10 at 5 a second in 2 steps a second goes 7.5, 5, 2.5, 0, so 4 steps give 2 s. The
    // bound ends fights whose loss is too small to change the float, such as 1 from 1e8.
    for (long steps = 1; steps <= 1000000; ++steps) {
        hp = hp + damagePerSecond * (-1.0f / takeTamagePerSecond);
        if (hp <= 0.0f) return double(steps) / double(takeTamagePerSecond);
    }
    return -1.0;
}

void LevelCourseFaults(const std::string& file, const std::vector<LevelPart>& parts,
                       std::vector<std::string>& out) {
    std::vector<Row> rows;
    std::vector<Group> groups;
    const Mover* mover = nullptr;
    const CrowdHart* crowd = nullptr;
    // A pass of its own, because a group may come before the mover in `parts` and needs its height
    // band below.
    for (const LevelPart& p : parts) {
        if (auto* m = dynamic_cast<const Mover*>(p.component)) mover = m;
        if (auto* c = dynamic_cast<const CrowdHart*>(p.component)) crowd = c;
    }
    for (const LevelPart& p : parts) {
        if (auto* gate = dynamic_cast<const MultiplierGate*>(p.component)) {
            rows.push_back({Z(gate), gate->Multiplier()});
        } else if (auto* boss = dynamic_cast<const Boss*>(p.component)) {
            const double seconds =
                BossFightSeconds(boss->startHP, boss->damagePerSecond, boss->takeTamagePerSecond);
            if (seconds < 0)
                out.push_back(p.named + ": Boss: the fight never ends (health " + Number(boss->startHP) +
                              " at " + Number(boss->damagePerSecond) +
                              " a second); raise damagePerSecond above 0");
            else if (seconds > kMaxBossFightSeconds)
                out.push_back(p.named + ": Boss: the fight lasts " + Number(seconds) + " s (health " +
                              Number(boss->startHP) + " at " + Number(boss->damagePerSecond) +
                              " a second), longer than " + Number(kMaxBossFightSeconds) +
                              " s; lower startHP or raise damagePerSecond");
        } else if (auto* group = dynamic_cast<const EnemyGroup*>(p.component)) {
            Group g{&p, Z(group)};
            const engine::GameObject& go = group->gameObject();
            // Without a box or a mover the group keeps spansBand true and counts as unavoidable.
            if (auto* box = go.GetComponent<engine::BoxCollider>(); box && mover) {
                const float y = go.transform().TransformPoint(box->center).y;
                const float half = box->size.y * 0.5f * std::fabs(go.transform().lossyScale().y);
                g.spansBand = y - half <= mover->MinY && y + half >= mover->MaxY;
            }
            if (auto* smart = go.GetComponent<SmartEnemyGroup>()) {
                const int placed = int(smart->enemies.size());
                // With a multiplier of 3 and MaxStickmans 4 the 9 units give 3 * 5 = 15; with 12
                // enemies placed the clamp makes it 12. A negative result becomes 0.
                const long long count = smart->CalculateCount
                                            ? (long long)smart->StickmansMultiplierBeforeCollision *
                                                  (kFullBoardUnits - smart->MaxStickmans)
                                            : (long long)smart->StickmansWillCome - smart->StickmansWillLeave;
                g.enemies = int(std::clamp<long long>(count, 0, placed));
            } else {
                g.enemies = int(group->Enemies().size());
            }
            groups.push_back(g);
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.z < b.z; });
    std::vector<Row> merged;
    for (const Row& r : rows) {
        // Measured from the row's first gate, as LevelLog does, so a chain of gates cannot stretch
        // a row: 20, 23, 25 make two rows, 20 and 25.
        if (!merged.empty() && r.z <= merged.back().z + kGateRowDepth)
            merged.back().best = std::max(merged.back().best, r.best);
        else
            merged.push_back(r);
    }
    rows = std::move(merged);
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.z < b.z; });

    // The first choice comes first: a group met before any row decides the run before the player can.
    if (!groups.empty() && (rows.empty() || groups.front().z < rows.front().z))
        out.push_back(groups.front().part->named + ": EnemyGroup: at z " + Number(groups.front().z) +
                      (rows.empty() ? ", in a level without gates"
                                    : ", before the first row of gates (z " + Number(rows.front().z) + ")") +
                      "; the crowd meets it before any choice of the player's");

    // A full board taking the best gate of every row, and losing to the groups no crowd flies past, must
    // not fill up before the last row: a full crowd makes every later choice meaningless.
    if (crowd && rows.size() >= 2) {
        // Nine units through x2, a spanning group of 6 and x3 go 18, 12, 36. A maximum of 30 is
        // then reached at row 2, a fault if a third row follows; a maximum of 60 passes.
        const int most = crowd->maxStickmansCount;
        long long n = kFullBoardUnits;
        std::size_t g = 0;
        for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
            // g is not reset between rows, so a group is subtracted once.
            for (; g < groups.size() && groups[g].z < rows[r].z; ++g)
                if (groups[g].spansBand) n = std::max(0LL, n - groups[g].enemies);
            n = std::min<long long>(most, n * rows[r].best);
            if (n >= most) {
                out.push_back(file + ": scene: MultiplierGate: a crowd of " +
                              std::to_string(kFullBoardUnits) +
                              " taking the best gates reaches its maximum (" + std::to_string(most) +
                              ") at row " + std::to_string(r + 1) + " of " + std::to_string(rows.size()) +
                              " (z " + Number(rows[r].z) + "); only the last row may fill the crowd");
                break;
            }
        }
    }
}

}  // namespace skycrowd::app
