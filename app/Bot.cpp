#include "app/Bot.h"

#include "app/InputScript.h"
#include "app/LevelRules.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <sstream>

#include "crowd/CrowdHart.h"
#include "crowd/Mover.h"
#include "crowd/SlideController.h"
#include "crowd/Stickman.h"
#include "engine/camera/Camera.h"
#include "engine/core/JsonText.h"
#include "engine/input/PointerSystem.h"
#include "engine/input/Screen.h"
#include "engine/physics/Collider.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "level/Boss.h"
#include "level/Enemy.h"
#include "level/EnemyGroup.h"
#include "level/MultiplierGate.h"
#include "merge/MergeManager.h"
#include "merge/MergePlate.h"
#include "merge/StartGameUI.h"
#include "merge/StickmanMergeController.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd::app {
namespace {

// A player looks at the board and at the end screen for a moment before tapping.
constexpr double kThinkSeconds = 0.5;
// How long the bot waits for the end screen's button to show before it goes on without it.
constexpr double kEndScreenWaitSeconds = 4.0;
// How hard the finger chases the wanted height: units/s of vertical speed per unit of height error.
constexpr float kSteerGain = 4.0f;
// Limit on the wanted vertical speed, in units/s. With a gain of 4 it takes over once the height
// error passes 6.25 units.
constexpr float kMaxClimb = 25.0f;

}  // namespace

const char* SkillName(BotSkill skill) {
    switch (skill) {
        case BotSkill::Never:
            return "never";
        case BotSkill::Random:
            return "random";
        case BotSkill::Good:
            break;
    }
    return "good";
}

std::optional<BotSkill> SkillFromName(std::string_view name) {
    for (BotSkill s : {BotSkill::Never, BotSkill::Random, BotSkill::Good})
        if (name == SkillName(s)) return s;
    return std::nullopt;
}

Bot::Bot(engine::World& world, int levels) : world_(world), levels_(std::max(1, levels)), log_(world) {}

Bot::~Bot() {
    if (GameC* g = GameC::Instance()) {
        g->OnLevelStart.Remove(this, &Bot::OnLevelStart);
        g->OnLevelEnd.Remove(this, &Bot::OnLevelEnd);
    }
}

double Bot::now() const { return world_.time(); }

void Bot::HookLevel() {
    // The log first: its record of a level is there when the bot hears the level's end. It samples the
    // course every frame.
    log_.Hook();
    if (!hooked_) {
        GameC* g = GameC::Instance();
        if (!g) return;
        g->OnLevelStart.Add(this, &Bot::OnLevelStart);
        g->OnLevelEnd.Add(this, &Bot::OnLevelEnd);
        hooked_ = true;
    }
}

void Bot::OnLevelStart(int) {
    gates_.clear();
    groups_.clear();
    slide_.reset();
    phase_ = Phase::WaitLevel;
    phaseSince_ = now();
}

void Bot::OnLevelEnd(bool) {
    Release();
    phase_ = Phase::Ended;
    phaseSince_ = now();
}

void Bot::SetSkill(BotSkill skill, std::uint64_t seed) {
    skill_ = skill;
    random_.seed(seed);
}

void Bot::FindGates() {
    gates_.clear();
    groups_.clear();
    world_.ForEachObject([&](engine::GameObject& go) {
        if (auto* gate = go.GetComponent<MultiplierGate>()) gates_.emplace_back(gate);
        if (auto* group = go.GetComponent<EnemyGroup>()) groups_.emplace_back(group);
    });
}

void Bot::BeforeStep() {
    HookLevel();
    switch (phase_) {
        case Phase::WaitLevel:
            if (GameC::isGameActive && CrowdHart::Instance()) {
                phase_ = Phase::Ready;
                phaseSince_ = now();
            }
            break;
        case Phase::Ready:
            if (now() - phaseSince_ < kThinkSeconds || now() < nextActionAt_) break;
            if (DoBoardAction()) break;
            if (boardRounds_ < 12 && PlanBoard()) {
                ++boardRounds_;
                break;
            }
            {
                FindGates();
                if (!Tap("ButtonStartGame")) EventManager::GameStarted();  // a level without the start panel
                phase_ = Phase::Running;
                phaseSince_ = now();
            }
            break;
        case Phase::Running: Steer(); break;
        case Phase::Ended:
            if (int(records().size()) >= levels_) {
                finished_ = true;
                break;
            }
            {
                const bool won = records().back().result == "won";
                const char* button = won ? "ContinueButton" : "RetryButton";
                // The moment of thought starts when the end screen shows (the win screen waits for the coins
                // still flying).
                if (endScreenSince_ < 0 && (Shown(button) || now() - phaseSince_ >= kEndScreenWaitSeconds))
                    endScreenSince_ = now();
                if (endScreenSince_ < 0 || now() - endScreenSince_ < kThinkSeconds) break;
                GameC* g = GameC::Instance();
                if (!g) break;
                phase_ = Phase::WaitLevel;
                endScreenSince_ = -1;
                boardRounds_ = 0;
                board_.clear();
                // As a player would: the end screen's button; straight to the game controller without one.
                if (!Tap(button)) {
                    if (won) g->NextLevel();
                    else g->RestartLevel();
                }
            }
            break;
    }
}

bool Bot::Shown(const std::string& control) {
    const engine::Button* b = engine::UiSystem::Of(world_).FindButton(control);
    return b && b->isActiveAndEnabled();
}

// False when the button is missing, inactive or refused by the UI. A tap is recorded only once it
// has gone through, so a script holds no failed ones.
bool Bot::Tap(const std::string& control) {
    engine::UiSystem& ui = engine::UiSystem::Of(world_);
    engine::Button* b = ui.FindButton(control);
    if (!b || !b->isActiveAndEnabled()) return false;
    if (!ui.Tap(control)) return false;
    Record("tap", control, {});
    return true;
}

// The first letter of the kind picks the event, and the whole word becomes the key in the recorded
// line.
void Bot::Pointer(const char* kind, engine::Vec2 at) {
    engine::PointerSystem& ps = engine::PointerSystem::Of(world_);
    if (kind[0] == 'd') ps.QueueDown(at);
    else if (kind[0] == 'm') ps.QueueMove(at);
    else ps.QueueUp(at);
    Record(kind, {}, at);
}

void Bot::Record(const char* kind, const std::string& control, engine::Vec2 at) {
    if (!record_) return;
    nlohmann::ordered_json line;
    line["t"] = world_.time();
    if (!control.empty()) {
        line[kind] = control;
    } else {
        // Scripts speak in the reference resolution, whatever the screen is.
        const float sx = InputScript::kReferenceWidth / float(engine::Screen::width());
        const float sy = InputScript::kReferenceHeight / float(engine::Screen::height());
        line[kind] = {at.x * sx, at.y * sy};
    }
    *record_ << engine::JsonText(line) << "\n";
}

namespace {

// Where a finger takes or drops on `plate`: a point of the plate (its centre first) that no unit standing in
// front covers, else up the body of its unit, whose upper part stands clear of the row in front.
engine::Vec2 PointOn(MergeManager& board, MergePlate& plate, const engine::Camera& camera) {
    static constexpr engine::Vec3 kTries[] = {
        {0.0f, 0.0f, 0.0f},  {0.0f, 0.0f, 0.6f}, {-0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.5f}, {-0.6f, 0.0f, 0.0f},
        {0.6f, 0.0f, 0.0f},  {0.0f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f},  {0.0f, 1.5f, 0.0f}, {0.0f, 2.0f, 0.0f}};
    const engine::Vec3 foot = plate.transform().position();
    const auto screen = [&](engine::Vec3 offset) {
        const engine::Vec3 p = camera.WorldToScreenPoint(foot + offset);
        return engine::Vec2(p.x, p.y);
    };
    for (const engine::Vec3& offset : kTries)
        if (board.PlateAt(screen(offset)) == &plate) return screen(offset);
    return screen(kTries[0]);
}

}  // namespace

bool PlatePoint(engine::World& world, int plate, engine::Vec2& at) {
    CrowdHart* crowd = CrowdHart::Instance();
    MergeManager* board = crowd ? crowd->mergeManager.get() : nullptr;
    engine::Camera* camera = engine::Camera::main();
    if (!board || !camera || plate < 0 || plate >= int(board->plates.size()) || !board->plates[plate])
        return false;
    at = PointOn(*board, *board->plates[plate], *camera);
    return true;
}

bool Bot::PlanBoard() {
    CrowdHart* crowd = CrowdHart::Instance();
    MergeManager* board = crowd ? crowd->mergeManager.get() : nullptr;
    StartGameUI* panel = StartGameUI::Instance();
    engine::Camera* camera = engine::Camera::main();
    if (!board || board->plates.empty() || !panel || !camera) return false;
    // A tutorial card on the screen is read and dismissed first.
    if (engine::Button* ok = engine::UiSystem::Of(world_).FindButton("ButtonGotIt"); ok && ok->isActiveAndEnabled()) {
        board_.push_back({BoardAction::Kind::Tap, "ButtonGotIt", {}});
        return true;
    }
    std::vector<MergePlate*> free;
    std::vector<MergePlate*> taken;
    for (auto& p : board->plates) {
        if (!p) continue;
        (p->CurrentStickman() ? taken : free).push_back(p.get());
    }
    // Buy while the panel's button takes the tap (enough coins and a free plate).
    engine::Button* buy = panel->ButtonBuyUnit.get();
    if (buy && buy->isActiveAndEnabled() && buy->IsInteractable() && !free.empty()) {
        board_.push_back({BoardAction::Kind::Tap, buy->gameObject().name(), {}});
        return true;
    }
    // A full board: merge the first pair of equal units to make room for the next purchase (an eager bot
    // merges every pair).
    if (!free.empty() && !mergeEagerly_) return false;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        for (std::size_t j = i + 1; j < taken.size(); ++j) {
            if (taken[i]->CurrentStickman()->Index != taken[j]->CurrentStickman()->Index) continue;
            const engine::Vec2 a = PointOn(*board, *taken[i], *camera);
            const engine::Vec2 b = PointOn(*board, *taken[j], *camera);
            // Down on the first unit, a slide over a few frames, up over the second one.
            board_.push_back({BoardAction::Kind::Down, "", a});
            constexpr int kSteps = 10;
            for (int k = 1; k <= kSteps; ++k)
                board_.push_back({BoardAction::Kind::Move, "", a + (b - a) * (float(k) / kSteps)});
            board_.push_back({BoardAction::Kind::Up, "", b});
            return true;
        }
    }
    return false;
}

bool Bot::DoBoardAction() {
    if (board_.empty()) return false;
    // A copy, because the erase below would leave a reference to the front element dangling.
    const BoardAction action = board_.front();
    board_.erase(board_.begin());
    switch (action.kind) {
        case BoardAction::Kind::Tap:
            if (!Tap(action.tap)) error_ = "no control named " + action.tap;
            // Gives the tap time to take effect before the board is planned again. Down and Move
            // set no such wait, so a drag runs on from frame to frame.
            nextActionAt_ = now() + 0.3;
            break;
        case BoardAction::Kind::Down: Pointer("down", action.at); break;
        case BoardAction::Kind::Move: Pointer("move", action.at); break;
        case BoardAction::Kind::Up:
            Pointer("up", action.at);
            nextActionAt_ = now() + 0.3;  // the merged unit settles
            break;
    }
    return true;
}

void Bot::Steer() {
    if (!slide_) slide_ = world_.FindObjectOfType<SlideController>();
    SlideController* slide = slide_.get();
    CrowdHart* crowd = CrowdHart::Instance();
    if (!slide || !crowd || !slide->CanControl()) {
        Release();
        return;
    }
    switch (skill_) {
        case BotSkill::Never:
            return;
        case BotSkill::Random:
            SteerRandomly();
            return;
        case BotSkill::Good:
            break;
    }
    Mover* mover = crowd->gameObject().GetComponent<Mover>();
    Stickman* front = crowd->FirstZStickman();
    if (!mover || !front) return;
    const engine::Vec3 root = crowd->transform().position();
    const float frontZ = front->transform().position().z;

    // The nearest row of open gates ahead, and in it the largest multiplier.
    float rowZ = std::numeric_limits<float>::infinity();
    std::vector<MultiplierGate*> gates;
    for (auto& ref : gates_) {
        MultiplierGate* gate = ref.get();
        if (!gate || gate->Collected() || !gate->enabled() || !gate->gameObject().activeInHierarchy()) continue;
        const float z = gate->transform().position().z;
        if (z < frontZ - 0.5f) continue;
        gates.push_back(gate);
        rowZ = std::min(rowZ, z);
    }
    float target = root.y;
    // A group ahead of the row whose volume leaves part of the band free is flown past, on the side with
    // more room; a group across the whole band is met whatever the height.
    // A large crowd flies strung out over many units of z: a group is behind it only once its last unit is.
    float backZ = frontZ;
    for (const auto& s : crowd->Stickmen())
        if (const Stickman* unit = s.get()) backZ = std::min(backZ, unit->transform().position().z);
    if (Avoid(backZ, rowZ, mover->MinY, mover->MaxY, target)) {
        SteerTowards(target);
        return;
    }
    // Each gate of the row as a height span (its volume's middle and half height).
    struct Span {
        MultiplierGate* gate;
        float mid, half;
    };
    std::vector<Span> row;
    for (MultiplierGate* g : gates) {
        engine::Vec3 p = g->transform().position();
        float half = 0;
        if (auto* box = g->gameObject().GetComponent<engine::BoxCollider>()) {
            p = g->transform().TransformPoint(box->center);
            half = box->size.y * 0.5f * std::abs(g->transform().lossyScale().y);
        }
        if (p.z > rowZ + kGateRowDepth) continue;
        row.push_back({g, p.y, half});
    }
    const Span* pick = nullptr;
    for (const Span& s : row) {
        const bool better = !pick || s.gate->Multiplier() > pick->gate->Multiplier() ||
                            (s.gate->Multiplier() == pick->gate->Multiplier() &&
                             std::abs(s.mid - root.y) < std::abs(pick->mid - root.y));
        if (better) pick = &s;
    }
    if (pick) {
        // Gates of a row stand one on another, and the first a unit touches is the one taken: a crowd a few
        // units tall keeps away from the seam with a neighbour, at the far side of the lowest or highest
        // gate.
        bool below = false, above = false;
        for (const Span& s : row) {
            below = below || s.mid < pick->mid;
            above = above || s.mid > pick->mid;
        }
        target = pick->mid;
        if (below != above) target = below ? pick->mid + pick->half - 1.0f : pick->mid - pick->half + 1.0f;
    }
    SteerTowards(target);
}

bool Bot::Avoid(float backZ, float rowZ, float minY, float maxY, float& target) {
    const EnemyGroup* next = nullptr;
    const engine::BoxCollider* volume = nullptr;
    float nextZ = rowZ;
    for (const engine::Ref<EnemyGroup>& ref : groups_) {
        EnemyGroup* group = ref.get();
        auto* box = group ? dynamic_cast<engine::BoxCollider*>(group->TriggerCollider.get()) : nullptr;
        if (!box || !box->enabled() || !group->gameObject().activeInHierarchy()) continue;
        const engine::GameObject& go = group->gameObject();
        const float z = go.transform().position().z;
        // The enemies wait beyond the volume: the group is behind the crowd once they are.
        float end = z;
        for (const auto& e : group->Enemies())
            if (const Enemy* enemy = e.get(); enemy && enemy->IsAlive())
                end = std::max(end, enemy->transform().position().z);
        if (end < backZ - 1.0f || z >= nextZ) continue;
        next = group;
        volume = box;
        nextZ = z;
    }
    if (!next) return false;
    const engine::Transform& t = next->transform();
    const float y = t.TransformPoint(volume->center).y;
    const float half = volume->size.y * 0.5f * std::abs(t.lossyScale().y);
    // A crowd is a few units tall: a side narrower than this is no way past.
    constexpr float kClearance = 2.5f;
    const float below = (y - half) - minY, above = maxY - (y + half);
    if (below < kClearance && above < kClearance) return false;
    // As far from the volume as the band allows: a crowd is a few units tall.
    target = below >= above ? minY : maxY;
    return true;
}

void Bot::SteerRandomly() {
    CrowdHart* crowd = CrowdHart::Instance();
    Mover* mover = crowd ? crowd->gameObject().GetComponent<Mover>() : nullptr;
    if (!mover) return;
    const double t = now();
    if (t >= nextSlideAt_) {
        // A slide to a random height, held for a moment; then a pause of random length.
        std::uniform_real_distribution<float> height(mover->MinY, mover->MaxY);
        std::uniform_real_distribution<double> hold(0.3, 1.2), pause(0.2, 1.5);
        slideTarget_ = height(random_);
        slideUntil_ = t + hold(random_);
        nextSlideAt_ = slideUntil_ + pause(random_);
    }
    if (t < slideUntil_)
        SteerTowards(slideTarget_);
    else
        Release();
}

void Bot::SteerTowards(float target) {
    CrowdHart* crowd = CrowdHart::Instance();
    SlideController* slide = slide_.get();
    Mover* mover = crowd ? crowd->gameObject().GetComponent<Mover>() : nullptr;
    if (!mover || !slide) return;
    const engine::Vec3 root = crowd->transform().position();
    target = std::clamp(target, mover->MinY, mover->MaxY);
    const float climb = std::clamp((target - root.y) * kSteerGain, -kMaxClimb, kMaxClimb);
    // The mover moves the root n × sensetivity × Mover::kSlideSeconds units for a drag of n pixels.
    const float sens = slide->sensetivity != 0 ? slide->sensetivity : 1.0f;
    const float frames = world_.deltaTime() / Mover::kSlideSeconds;  // exactly 1 at 60 fps
    Drag(climb / sens * frames);
}

void Bot::Drag(float pixelsY) {
    const float h = float(engine::Screen::height());
    const engine::Vec2 centre(float(engine::Screen::width()) * 0.5f, h * 0.5f);
    // The first call only presses in the middle of the screen; its movement is dropped, and
    // dragging begins on the next frame.
    if (!pressed_) {
        finger_ = centre;
        Pointer("down", finger_);
        pressed_ = true;
        return;
    }
    if (std::abs(pixelsY) < 1e-4f) return;
    const float next = finger_.y + pixelsY;
    // On a screen 1000 pixels high the finger may travel from 100 to 900. The step that would
    // leave this band is not sent.
    if (next < h * 0.1f || next > h * 0.9f) {
        // Out of room on the glass: lift the finger and put it down again in the middle.
        Release();
        return;
    }
    finger_.y = next;
    Pointer("move", finger_);
}

// Does nothing without a press, so callers need not check, and no release is queued twice.
void Bot::Release() {
    if (!pressed_) return;
    Pointer("up", finger_);
    pressed_ = false;
}

}  // namespace skycrowd::app
