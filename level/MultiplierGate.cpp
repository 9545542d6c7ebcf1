#include "level/MultiplierGate.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "crowd/CrowdHart.h"
#include "crowd/Mover.h"
#include "crowd/Stickman.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/Renderer.h"
#include "engine/content/Fields.h"
#include "engine/core/Format.h"
#include "engine/core/Trace.h"
#include "engine/nav/NavObstacle.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ValidationReport.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"
#include "level/GateMover.h"

namespace skycrowd {

namespace {

using engine::ValidationReport;

// Gates whose z lies closer than this are met together: one row.
constexpr float kRowDepth = 1.0f;
// A seam between two gates narrower than this is no gap (rounding in the scene's numbers), units.
constexpr float kSeam = 0.01f;

// The world box (lowest corner, highest corner) a trigger volume spans where the scene places it.
std::pair<engine::Vec3, engine::Vec3> Extent(const engine::Collider& volume) {
    const engine::Transform& t = volume.transform();
    engine::Vec3 half(0.0f);
    if (auto* box = dynamic_cast<const engine::BoxCollider*>(&volume)) {
        half = box->size * 0.5f;
    } else if (auto* sphere = dynamic_cast<const engine::SphereCollider*>(&volume)) {
        half = engine::Vec3(sphere->radius);
    } else if (auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&volume)) {
        half = engine::Vec3(capsule->radius);
        half[std::clamp(capsule->direction.get(), 0, 2)] = capsule->height * 0.5f;
    }
    engine::Vec3 lo(INFINITY), hi(-INFINITY);
    for (int corner = 0; corner < 8; ++corner) {
        const engine::Vec3 sign(corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f,
                                corner & 4 ? 1.0f : -1.0f);
        const engine::Vec3 p = t.TransformPoint(volume.center + half * sign);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo, hi};
}

// How far a gate's up-and-down swing takes it below (first, <= 0) and above (second, >= 0) where it stands.
std::pair<float, float> Swing(const GateMover* mover) {
    if (!mover || !mover->enableYMove) return {0.0f, 0.0f};
    return {std::min(0.0f, mover->deltaYPos), std::max(0.0f, mover->deltaYPos)};
}

bool SameSwing(const GateMover* a, const GateMover* b) {
    const bool aMoves = a && a->enableYMove, bMoves = b && b->enableYMove;
    if (!aMoves || !bMoves) return aMoves == bMoves;
    return a->deltaYPos == b->deltaYPos && a->yMoveDuration == b->yMoveDuration && a->yCurve == b->yCurve;
}

}  // namespace

void MultiplierGate::Reflect(engine::Fields& f) {
    f.Field("multiplier", multiplier);
    f.Field("textFormat", textFormat);
    f.Field("Text", Text);
    f.Field("CollectParticle", CollectParticle);
    f.Field("iddleParticle", iddleParticle);
    f.Field("blockObstacle", blockObstacle);
    f.Field("obstacles", obstacles);
    f.Field("gateMover", gateMover);
    f.Field("renderer", renderer);
    f.Field("StartColor", StartColor);
    f.Field("EndColor", EndColor);
    f.Field("deactivatingDuration", deactivatingDuration);
    f.Field("rowGates", rowGates);
}

void MultiplierGate::Start() {
    ChangeText();
}

void MultiplierGate::ChangeText() {
    // The multiplier replaces {0}: with the default format and a multiplier of 3 the label reads
    // 3X.
    if (Text) Text->SetText(engine::Format(textFormat, multiplier));
}

void MultiplierGate::Update() {
    CrowdHart* crowd = CrowdHart::Instance();
    if (!crowd) return;
    Stickman* front = crowd->FirstZStickman();
    if (!front) return;
    // Only z counts, and the comparison is strict: a gate at z = 10 stays open with the front unit
    // at 11 and closes with it at 11.5.
    if (front->transform().position().z - transform().position().z > 1.0f) Deactivate();
}

void MultiplierGate::Collect() {
    collected = true;
    // Built only when a trace listens: taking a gate allocates nothing.
    if (engine::Trace::Enabled())
        engine::Trace::Emit("GateCollected",
                            nlohmann::json{{"gate", gameObject().name()}, {"multiplier", multiplier}});
    DisableTriggerVolume();
    if (CollectParticle) CollectParticle->Play();
    for (auto& obstacle : obstacles)
        if (obstacle) obstacle->gameObject().SetActive(true);
    SetEnabled(false);
    if (gateMover) gateMover->KillAllTweens();
    StartColorFade();
    if (iddleParticle) iddleParticle->gameObject().SetActive(false);
    if (Text) Text->gameObject().SetActive(false);
    // Two units may touch two gates of the row in one physics step: the second sees its gate closed.
    for (const auto& other : rowGates)
        if (MultiplierGate* gate = other.get(); gate && gate != this && gate->Open()) gate->Deactivate();
}

void MultiplierGate::Deactivate() {
    if (collected) return;  // a collected gate stays collected
    passed = true;
    SetEnabled(false);
    DisableTriggerVolume();
    if (blockObstacle) blockObstacle->gameObject().SetActive(true);
    if (gateMover) gateMover->KillAllTweens();
    StartColorFade();
}

// A collider on the gate's own object wins over one below it. Validate uses the same lookup, so it
// checks the very volume that closing the gate switches off.
engine::Collider* MultiplierGate::TriggerVolume() const {
    if (auto* own = gameObject().GetComponent<engine::Collider>()) return own;
    return gameObject().GetComponentInChildren<engine::Collider>(true);
}

void MultiplierGate::DisableTriggerVolume() {
    if (engine::Collider* volume = TriggerVolume()) volume->SetEnabled(false);
}

void MultiplierGate::StartColorFade() {
    if (!renderer) return;
    // The tween keeps running after this call returns, so the callback holds a Ref and tests it at
    // each step instead of capturing a raw this.
    engine::Ref<MultiplierGate> self(this);
    // Bound to the renderer, not to the gate's object, so that stopping the gate's motion keeps the fade.
    engine::Tweens::To([] { return 0.0f; },
                       [self](float v) {
                           if (MultiplierGate* gate = self.get()) gate->ApplyFade(v);
                       },
                       1.0f, deactivatingDuration)
        .SetEase(engine::Ease::InOutSine)
        .SetTarget(renderer.get());
}

void MultiplierGate::ApplyFade(float value) {
    // A value of 0 gives StartColor and 1 gives EndColor; with the default colours, red at 0.5 is
    // 1 + (0.5 - 1) * 0.5 = 0.75.
    if (renderer) renderer->SetMaterialColor(StartColor + (EndColor - StartColor) * value);
}

void MultiplierGate::Validate(engine::ValidationReport& r) const {
    if (multiplier < 1)
        r.Fault(*this, "multiplier", std::to_string(multiplier) + " is below 1; a gate multiplies the crowd");
    // Cloning runs one pass a frame for m - 1 frames: a factor beyond what fills the crowd only stalls it.
    if (multiplier > kMaxMultiplier)
        r.Fault(*this, "multiplier",
                std::to_string(multiplier) + " is above " + std::to_string(kMaxMultiplier) +
                    ", the largest factor a gate may carry");
    for (const CrowdHart* crowd : r.All<CrowdHart>())
        if (multiplier <= kMaxMultiplier && multiplier > crowd->maxStickmansCount)
            r.Fault(*this, "multiplier",
                    std::to_string(multiplier) + " is above the crowd's maximum (maxStickmansCount " +
                        std::to_string(crowd->maxStickmansCount) + ")");
    ValidateRow(r);
    // Units find the gate through this same volume.
    const engine::Collider* volume = TriggerVolume();
    if (!volume)
        r.Fault(*this, "", "no collider on the gate or below it: no unit can enter it");
    else if (!volume->isTrigger)
        r.Fault(*this, "",
                "its collider (" + std::string(volume->TypeName()) + " on '" + volume->gameObject().name() +
                    "') is not a trigger");
}

}  // namespace skycrowd

namespace skycrowd {

void MultiplierGate::ValidateRow(engine::ValidationReport& r) const {
    const std::vector<const MultiplierGate*> all = r.All<MultiplierGate>();
    const auto names = [](const MultiplierGate& a, const MultiplierGate* b) {
        return std::any_of(a.rowGates.begin(), a.rowGates.end(),
                           [b](const auto& ref) { return ref.get() == b; });
    };
    const float z = transform().position().z;
    for (const auto& ref : rowGates) {
        const MultiplierGate* other = ref.get();
        if (!other || other == this) continue;
        if (!names(*other, this))
            r.Fault(*this, "rowGates",
                    "gate '" + other->gameObject().name() +
                        "' does not name this one in its rowGates; collecting it leaves this one open");
    }
    if (!r.wholeScene()) return;
    // Gates met together that do not exclude each other: a crowd touching both takes both.
    const auto self = std::find(all.begin(), all.end(), this);
    for (auto it = self == all.end() ? all.end() : self + 1; it != all.end(); ++it) {
        const MultiplierGate* other = *it;
        if (names(*this, other) || names(*other, this)) continue;
        if (std::abs(other->transform().position().z - z) < kRowDepth)
            r.Fault(*this, "rowGates",
                    "gate '" + other->gameObject().name() + "' stands in the same row (z " +
                        ValidationReport::Number(z) + ") but neither names the other in its rowGates");
    }

    // The row is told once, by its first gate in the file.
    std::vector<const MultiplierGate*> row{this};
    for (const auto& ref : rowGates)
        if (const MultiplierGate* g = ref.get(); g && g != this) row.push_back(g);
    if (row.size() < 2) return;
    const auto first = std::find_if(all.begin(), all.end(), [&](const MultiplierGate* g) {
        return std::find(row.begin(), row.end(), g) != row.end();
    });
    if (first == all.end() || *first != this) return;

    const GateRowReach reach = ReachOfRow();
    if (!reach.complete) return;  // told on that gate
    const float down = reach.down, up = reach.up;
    for (const Mover* mover : r.All<Mover>()) {
        if (!(mover->MaxY > mover->MinY)) continue;  // told on the mover
        // Band heights h reach the row at rest height h - s for every swing offset s in [down, up].
        const auto gaps = UncoveredHeights(reach, mover->MinY - up, mover->MaxY - down);
        if (gaps.empty()) continue;
        const auto [gap0, gap1] = gaps.front();
        const float from = std::max(mover->MinY, gap0 + down), to = std::min(mover->MaxY, gap1 + up);
        r.Fault(*this, "rowGates",
                "heights " + ValidationReport::Number(from) + " to " + ValidationReport::Number(to) +
                    " of the crowd's band (" + ValidationReport::Number(mover->MinY) + " to " +
                    ValidationReport::Number(mover->MaxY) + ", Mover on '" + mover->gameObject().name() +
                    "') lead through no gate of this row");
    }
}

}  // namespace skycrowd

namespace skycrowd {

GateRowReach MultiplierGate::ReachOfRow() const {
    std::vector<const MultiplierGate*> row{this};
    for (const auto& ref : rowGates)
        if (const MultiplierGate* g = ref.get(); g && g != this) row.push_back(g);
    // Gates that swing together keep the spans between them: the band shifts instead. Otherwise each gate
    // counts only for what it covers at every moment of its swing.
    bool together = true;
    for (const MultiplierGate* g : row) together = together && SameSwing(g->gateMover.get(), gateMover.get());
    GateRowReach reach;
    if (together) std::tie(reach.down, reach.up) = Swing(gateMover.get());
    for (const MultiplierGate* g : row) {
        const engine::Collider* volume = g->TriggerVolume();
        if (!volume) {
            reach.complete = false;
            continue;
        }
        const auto [lo, hi] = Extent(*volume);
        GateReach band{g, lo.y, hi.y, lo.x, hi.x, g->transform().position().z};
        if (!together) {
            const auto [down, up] = Swing(g->gateMover.get());
            band.lo += up;
            band.hi += down;
        }
        reach.gates.push_back(band);
    }
    return reach;
}

std::vector<std::pair<float, float>> UncoveredHeights(const GateRowReach& reach, float from, float to) {
    std::vector<std::pair<float, float>> spans;
    for (const GateReach& g : reach.gates)
        if (g.lo < g.hi) spans.emplace_back(g.lo, g.hi);
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<float, float>> gaps;
    float reached = from;
    for (const auto& [lo, hi] : spans) {
        if (reached >= to) break;
        if (lo > reached + kSeam) gaps.emplace_back(reached, std::min(lo, to));
        reached = std::max(reached, hi);
    }
    if (reached + kSeam < to) gaps.emplace_back(reached, to);
    std::erase_if(gaps, [](const auto& g) { return !(g.second > g.first); });
    return gaps;
}

}  // namespace skycrowd
