#include "app/LevelLog.h"

#include <cmath>
#include <cstdint>
#include <sstream>

#include "crowd/CrowdHart.h"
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
    Unhook();
}

void LevelLog::Hook() {
    if (game_) return;
    GameC* g = GameC::Instance();
    if (!g) return;
    game_ = g;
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
    EventManager::OnMultiplie.Remove(this, &LevelLog::OnMultiplie);
    EventManager::OnFlyEnded.Remove(this, &LevelLog::OnFlyEnded);
    if (CrowdHart* c = crowd_.get()) c->OnStickmanCountChanged.Remove(this, &LevelLog::OnCountChanged);
    crowd_.reset();
}

void LevelLog::OnLevelStart(int level) {
    if (CrowdHart* c = crowd_.get()) c->OnStickmanCountChanged.Remove(this, &LevelLog::OnCountChanged);
    crowd_.reset();
    current_ = LevelRecord{};
    current_.level = level;
    current_.coinsBefore = Coins();
    started_ = false;
    countAfterGate_ = false;
}

void LevelLog::OnGameStarted() {
    if (started_) return;
    started_ = true;
    startTime_ = world_.time();
    CrowdHart* crowd = CrowdHart::Instance();
    if (!crowd) return;
    current_.unitsAtStart = int(crowd->mergeManager ? crowd->mergeManager->GetUnits().size() : 0);
    crowd_ = crowd;
    lastCount_ = crowd->Count();
    crowd->OnStickmanCountChanged.Add(this, &LevelLog::OnCountChanged);
    // Fights end on each group's own event; the groups go with the level, and their lists with them.
    world_.ForEachObject([this](engine::GameObject& go) {
        if (auto* g = go.GetComponent<EnemyGroup>()) g->OnFightEnded.Add(this, &LevelLog::OnFightEnded);
    });
}

void LevelLog::OnLevelEnd(bool win) {
    current_.result = win ? "won" : "lost";
    Boss* boss = Boss::Instance();
    if (!win) current_.lostTo = boss && boss->FightBegun() ? "boss" : "flight";
    // The group that took the last unit never ends its fight; the crowd fell to 0 in it.
    if (current_.lostTo == "flight") current_.sizes.push_back({"fight", 0});
    current_.coinsAfter = Coins();
    current_.seconds = started_ ? world_.time() - startTime_ : 0.0;
    if (boss) current_.bossHp = boss->HP();
    if (CrowdHart* c = crowd_.get()) c->OnStickmanCountChanged.Remove(this, &LevelLog::OnCountChanged);
    crowd_.reset();
    records_.push_back(current_);
}

void LevelLog::OnCountChanged(int count) {
    lastCount_ = count;
    if (!countAfterGate_) return;
    // A gate's copies join over a few frames; the first count after the gate is the crowd it made.
    current_.sizes.push_back({"gate", count});
    countAfterGate_ = false;
}

void LevelLog::OnMultiplie() {
    countAfterGate_ = true;
}

void LevelLog::OnFlyEnded() {
    if (current_.atLanding < 0)
        current_.atLanding = CrowdHart::Instance() ? CrowdHart::Instance()->Count() : 0;
}

void LevelLog::OnFightEnded() {
    current_.sizes.push_back({"fight", lastCount_});
}

nlohmann::ordered_json LevelLog::ReportJson() const {
    nlohmann::ordered_json levels = nlohmann::ordered_json::array();
    for (const LevelRecord& r : records_) {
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
