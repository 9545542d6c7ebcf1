/*
 * Turns game events and a sample taken once a frame into a LevelRecord per level, and prints the
 * stored records as JSON or text. Hook subscribes as soon as a controller exists. From then on
 * OnLevelStart clears current_, OnGameStarted measures the rows of gates and attaches to the
 * crowd, the other handlers and Sample fill the record in, and OnLevelEnd copies it to records_.
 * The reports read records_, so a level still in play is missing from them.
 */
#include "app/LevelLog.h"

#include <cmath>
#include <cstdint>
#include <sstream>

#include <algorithm>

#include "app/LevelRules.h"
#include "crowd/CrowdHart.h"
#include "crowd/SlideController.h"
#include "crowd/Stickman.h"
#include "level/MultiplierGate.h"
#include "engine/scene/World.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "level/Boss.h"
#include "level/EnemyGroup.h"
#include "merge/MergeManager.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd::app {
namespace {

int Coins() {
    SaveLoadData* d = SLS::Data();
    return d ? d->Game.Coins.Value() : 0;
}

}  // namespace

// Keeps the order of `sizes`: gate 12, fight 9, gate 18 gives {12, 18} for "gate". A kind that did
// not occur gives an empty list.
std::vector<int> LevelRecord::After(const std::string& kind) const {
    std::vector<int> counts;
    for (const Size& s : sizes)
        if (s.after == kind) counts.push_back(s.count);
    return counts;
}

std::string LevelRecord::Outcome() const {
    if (result != "lost") return result;
    return lostTo == "boss" ? "lost to the boss" : "lost in flight";
}

LevelLog::LevelLog(engine::World& world) : world_(world) {}

LevelLog::~LevelLog() {
    // The event lists hold a pointer to this object, so it must leave them before it goes.
    Unhook();
}

void LevelLog::Hook() {
    if (game_) {
        Sample();
        return;
    }
    // No controller yet: nothing is subscribed, and the next call tries again.
    GameC* g = GameC::Instance();
    if (!g) return;
    game_ = g;
    EventManager::OnBossfightStarted.Add(this, &LevelLog::OnBossfightStarted);
    g->OnLevelStart.Add(this, &LevelLog::OnLevelStart);
    g->OnLevelEnd.Add(this, &LevelLog::OnLevelEnd);
    EventManager::OnGameStarted.Add(this, &LevelLog::OnGameStarted);
    EventManager::OnMultiplie.Add(this, &LevelLog::OnMultiplie);
    EventManager::OnFlyEnded.Add(this, &LevelLog::OnFlyEnded);
}

void LevelLog::Unhook() {
    if (GameC* g = game_.get()) {
        g->OnLevelStart.Remove(this, &LevelLog::OnLevelStart);
        g->OnLevelEnd.Remove(this, &LevelLog::OnLevelEnd);
    }
    EventManager::OnGameStarted.Remove(this, &LevelLog::OnGameStarted);
    EventManager::OnBossfightStarted.Remove(this, &LevelLog::OnBossfightStarted);
    EventManager::OnMultiplie.Remove(this, &LevelLog::OnMultiplie);
    EventManager::OnFlyEnded.Remove(this, &LevelLog::OnFlyEnded);
    if (CrowdHart* c = crowd_.get()) c->OnStickmanCountChanged.Remove(this, &LevelLog::OnCountChanged);
    crowd_.reset();
}

void LevelLog::OnLevelStart(int level) {
    // A level restarted before it ended still has its crowd attached; the half-filled record is
    // overwritten here and does not reach records_.
    if (CrowdHart* c = crowd_.get()) c->OnStickmanCountChanged.Remove(this, &LevelLog::OnCountChanged);
    crowd_.reset();
    current_ = LevelRecord{};
    current_.level = level;
    current_.coinsBefore = Coins();
    started_ = false;
    countAfterGate_ = false;
}

void LevelLog::OnGameStarted() {
    // A repeated start event must not move startTime_ or subscribe to the crowd a second time,
    // which would handle each count twice.
    if (started_) return;
    started_ = true;
    startTime_ = world_.time();
    CrowdHart* crowd = CrowdHart::Instance();
    if (!crowd) return;
    current_.unitsAtStart = int(crowd->mergeManager ? crowd->mergeManager->GetUnits().size() : 0);
    crowd_ = crowd;
    lastCount_ = crowd->Count();
    // One row: the gates within a few units of z of each other (a row's gates share a z).
    rowZ_.clear();
    world_.ForEachObject([this](engine::GameObject& go) {
        if (go.GetComponent<MultiplierGate>()) rowZ_.push_back(go.transform().position().z);
    });
    // Sorted, so a gate needs comparing with the latest row alone. The distance is taken from the
    // row's first gate: z 20, 20, 23, 25 gives rows 20 and 25, since 23 is within 4 of 20 and 25
    // is not.
    std::sort(rowZ_.begin(), rowZ_.end());
    std::vector<float> rows;
    for (float z : rowZ_)
        if (rows.empty() || z > rows.back() + kGateRowDepth) rows.push_back(z);
    rowZ_ = std::move(rows);
    frontZ_ = -1e30f;
    lastSampleAt_ = -1;
    bossStartedAt_ = -1;
    slide_.reset();
    slideSearched_ = false;
    crowd->OnStickmanCountChanged.Add(this, &LevelLog::OnCountChanged);
    // Fights end on each group's own event; the groups go with the level, and their lists with them.
    world_.ForEachObject([this](engine::GameObject& go) {
        if (auto* g = go.GetComponent<EnemyGroup>()) g->OnFightEnded.Add(this, &LevelLog::OnFightEnded);
    });
}

void LevelLog::OnLevelEnd(bool win) {
    current_.result = win ? "won" : "lost";
    Boss* boss = Boss::Instance();
    // && binds tighter than ?:, so a level without a boss counts as lost in flight.
    if (!win) current_.lostTo = boss && boss->FightBegun() ? "boss" : "flight";
    // The group that took the last unit never ends its fight; the crowd fell to 0 in it.
    if (current_.lostTo == "flight") current_.sizes.push_back({"fight", 0});
    current_.coinsAfter = Coins();
    current_.seconds = started_ ? world_.time() - startTime_ : 0.0;
    if (boss) current_.bossHp = boss->HP();
    current_.rows = int(rowZ_.size());
    current_.rowsPassed = RowsBehind(frontZ_);
    if (bossStartedAt_ >= 0) current_.bossFight = world_.time() - bossStartedAt_;
    if (CrowdHart* c = crowd_.get()) c->OnStickmanCountChanged.Remove(this, &LevelLog::OnCountChanged);
    crowd_.reset();
    // Stored by copy: events that arrive after the end change current_ but not the stored record.
    records_.push_back(current_);
}

void LevelLog::OnCountChanged(int count) {
    lastCount_ = count;
    CrowdHart* crowd = crowd_.get();
    if (current_.peakRow == 0 && crowd && count >= crowd->maxStickmansCount) {
        // The gate that filled the crowd is at its front unit's z.
        Stickman* front = crowd->FirstZStickman();
        // The 2 units allow for a front unit just short of the gate: rows at 20 and 40 with the
        // front at 39 give RowsBehind(41) = 2. At least 1, because 0 stands for a crowd that was
        // never full.
        current_.peakRow = std::max(1, RowsBehind((front ? front->transform().position().z : frontZ_) + 2.0f));
    }
    if (!countAfterGate_) return;
    // A gate's copies join over a few frames; the first count after the gate is the crowd it made.
    current_.sizes.push_back({"gate", count});
    countAfterGate_ = false;
}

// Just arms the flag; OnCountChanged stores the size. Two gates passed before the next count
// change therefore give one entry.
void LevelLog::OnMultiplie() {
    countAfterGate_ = true;
}

void LevelLog::OnFlyEnded() {
    // The first landing counts; -1 marks a level without one, and a missing crowd is stored as 0.
    if (current_.atLanding < 0)
        current_.atLanding = CrowdHart::Instance() ? CrowdHart::Instance()->Count() : 0;
}

void LevelLog::OnFightEnded() {
    current_.sizes.push_back({"fight", lastCount_});
}

void LevelLog::OnBossfightStarted() {
    if (bossStartedAt_ < 0) bossStartedAt_ = world_.time();
}

void LevelLog::Sample() {
    CrowdHart* crowd = crowd_.get();
    if (!started_ || !crowd) return;
    const double t = world_.time();
    const double dt = lastSampleAt_ < 0 ? 0 : t - lastSampleAt_;
    lastSampleAt_ = t;
    // Losing the front unit can move the front back; the maximum keeps the rows already passed.
    if (Stickman* front = crowd->FirstZStickman()) frontZ_ = std::max(frontZ_, front->transform().position().z);
    // Searches the world once a level, even when nothing is found, instead of each frame.
    if (!slide_ && !slideSearched_) {
        slide_ = world_.FindObjectOfType<SlideController>();
        slideSearched_ = true;
    }
    // Steering has an effect from here on, whether or not anyone uses it.
    if (SlideController* slide = slide_.get(); slide && slide->CanControl()) {
        // With the start at 8 and samples at 10.0, 10.1 and 10.2, control from 10.1 on gives
        // takeoff 2.1 and controlled 0.2: the whole step before a controlled sample counts.
        if (current_.takeoff < 0) current_.takeoff = t - startTime_;
        current_.controlled += dt;
    }
}

int LevelLog::RowsBehind(float z) const {
    return int(std::count_if(rowZ_.begin(), rowZ_.end(), [z](float r) { return r < z; }));
}

nlohmann::ordered_json LevelLog::ReportJson() const {
    nlohmann::ordered_json levels = nlohmann::ordered_json::array();
    for (const LevelRecord& r : records_) {
        // The keys come out in the order they are set. A level without a landing shows -1 here,
        // where ReportText prints a dash.
        nlohmann::ordered_json l;
        l["level"] = r.level;
        l["result"] = r.result;
        if (!r.lostTo.empty()) l["lostTo"] = r.lostTo;
        l["unitsAtStart"] = r.unitsAtStart;
        nlohmann::ordered_json sizes = nlohmann::ordered_json::array();
        for (const LevelRecord::Size& s : r.sizes) sizes.push_back({{"after", s.after}, {"count", s.count}});
        l["sizes"] = std::move(sizes);
        l["unitsAfterGates"] = r.After("gate");
        l["unitsAfterFights"] = r.After("fight");
        l["unitsAtLanding"] = r.atLanding;
        l["bossHp"] = std::round(double(r.bossHp) * 1000.0) / 1000.0;
        l["coinsBefore"] = r.coinsBefore;
        l["coinsAfter"] = r.coinsAfter;
        l["seconds"] = std::round(r.seconds * 1000.0) / 1000.0;
        levels.push_back(std::move(l));
    }
    nlohmann::ordered_json out;
    out["levels"] = std::move(levels);
    return out;
}

std::string LevelLog::ReportText() const {
    std::ostringstream s;
    for (const LevelRecord& r : records_) {
        std::string sizes;
        for (const LevelRecord::Size& z : r.sizes)
            sizes += (sizes.empty() ? "" : ", ") + z.after + " -> " + std::to_string(z.count);
        // The level is shown one higher than stored; widening it first keeps the addition from
        // overflowing an int.
        s << "level " << std::int64_t(r.level) + 1 << ": " << r.Outcome() << "\n"
          << "  units: start " << r.unitsAtStart << "; "
          << (sizes.empty() ? std::string("no gate or fight") : sizes) << "; at landing "
          << (r.atLanding < 0 ? std::string("-") : std::to_string(r.atLanding)) << "\n"
          << "  boss health at the end " << r.bossHp << "\n"
          << "  coins " << r.coinsBefore << " -> " << r.coinsAfter << "\n";
    }
    return s.str();
}

}  // namespace skycrowd::app
