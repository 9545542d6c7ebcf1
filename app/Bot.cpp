#include "app/Bot.h"

#include "app/InputScript.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <sstream>

#include "crowd/SlideController.h"
#include "crowd/Stickman.h"
#include "crowd/CrowdHart.h"
#include "crowd/Mover.h"
#include "engine/camera/Camera.h"
#include "engine/core/JsonText.h"
#include "engine/input/PointerSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "merge/MergeManager.h"
#include "merge/MergePlate.h"
#include "merge/StartGameUI.h"
#include "merge/StickmanMergeController.h"
#include "engine/input/Screen.h"
#include "engine/scene/World.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "level/Boss.h"
#include "level/EnemyGroup.h"
#include "engine/physics/Collider.h"
#include "level/MultiplierGate.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd::app {
namespace {

// A player looks at the board and at the end screen for a moment before tapping.
constexpr double kThinkSeconds = 0.5;
// How long the bot waits for the end screen's button to show before it goes on without it.
constexpr double kEndScreenWaitSeconds = 4.0;
// How hard the finger chases the wanted height: units/s of vertical speed per unit of height error.
constexpr float kSteerGain = 4.0f;
constexpr float kMaxClimb = 25.0f;

}  // namespace

Bot::Bot(engine::World& world, int levels) : world_(world), levels_(std::max(1, levels)), log_(world) {}

Bot::~Bot() {
    if (GameC* g = GameC::Instance()) {
        g->OnLevelStart.Remove(this, &Bot::OnLevelStart);
        g->OnLevelEnd.Remove(this, &Bot::OnLevelEnd);
    }
}

double Bot::now() const { return world_.time(); }

void Bot::HookLevel() {
    if (!hooked_) {
        GameC* g = GameC::Instance();
        if (!g) return;
        // The log first: its record of a level is there when the bot hears the level's end.
        log_.Hook();
        g->OnLevelStart.Add(this, &Bot::OnLevelStart);
        g->OnLevelEnd.Add(this, &Bot::OnLevelEnd);
        hooked_ = true;
    }
}

void Bot::OnLevelStart(int) {
    gates_.clear();
    gatesSearched_ = false;
    slide_.reset();
    phase_ = Phase::WaitLevel;
    phaseSince_ = now();
}

void Bot::OnLevelEnd(bool) {
    Release();
    phase_ = Phase::Ended;
    phaseSince_ = now();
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

bool Bot::Tap(const std::string& control) {
    engine::UiSystem& ui = engine::UiSystem::Of(world_);
    engine::Button* b = ui.FindButton(control);
    if (!b || !b->isActiveAndEnabled()) return false;
    if (!ui.Tap(control)) return false;
    Record("tap", control, {});
    return true;
}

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
    const BoardAction action = board_.front();
    board_.erase(board_.begin());
    switch (action.kind) {
        case BoardAction::Kind::Tap:
            if (!Tap(action.tap)) error_ = "no control named " + action.tap;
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
    Mover* mover = crowd->gameObject().GetComponent<Mover>();
    Stickman* front = crowd->FirstZStickman();
    if (!mover || !front) return;
    const engine::Vec3 root = crowd->transform().position();
    const float frontZ = front->transform().position().z;

    // The nearest row of open gates ahead, and in it the largest multiplier. The level's gates are found
    // once; a gate never appears later.
    if (gates_.empty() && !gatesSearched_) {
        world_.ForEachObject([&](engine::GameObject& go) {
            if (auto* gate = go.GetComponent<MultiplierGate>()) gates_.emplace_back(gate);
        });
        gatesSearched_ = true;
    }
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
    int best = -1;
    for (MultiplierGate* g : gates) {
        // Aim at the middle of the gate's volume, not at its object's origin.
        engine::Vec3 p = g->transform().position();
        if (auto* box = g->gameObject().GetComponent<engine::BoxCollider>()) p = g->transform().TransformPoint(box->center);
        if (p.z > rowZ + 4.0f) continue;
        const bool better = g->Multiplier() > best ||
                            (g->Multiplier() == best && std::abs(p.y - root.y) < std::abs(target - root.y));
        if (better) {
            best = g->Multiplier();
            target = p.y;
        }
    }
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
    if (!pressed_) {
        finger_ = centre;
        Pointer("down", finger_);
        pressed_ = true;
        return;
    }
    if (std::abs(pixelsY) < 1e-4f) return;
    const float next = finger_.y + pixelsY;
    if (next < h * 0.1f || next > h * 0.9f) {
        // Out of room on the glass: lift the finger and put it down again in the middle.
        Release();
        return;
    }
    finger_.y = next;
    Pointer("move", finger_);
}

void Bot::Release() {
    if (!pressed_) return;
    Pointer("up", finger_);
    pressed_ = false;
}

}  // namespace skycrowd::app
