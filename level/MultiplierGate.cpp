/*
 * Takes a gate from open to one of two closed ends. Update polls the crowd's front unit and calls
 * Deactivate once that unit is past, while Collect is the exit called from outside. Both exits
 * disable the component, switch off the trigger volume, stop the gate's motion and start the same
 * colour fade, but they activate different obstacles.
 */
#include "level/MultiplierGate.h"

#include "crowd/CrowdHart.h"
#include "crowd/Stickman.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/Renderer.h"
#include "engine/content/Fields.h"
#include "engine/core/Format.h"
#include "engine/nav/NavObstacle.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ValidationReport.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"
#include "level/GateMover.h"

namespace skycrowd {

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
    DisableTriggerVolume();
    if (CollectParticle) CollectParticle->Play();
    for (auto& obstacle : obstacles)
        if (obstacle) obstacle->gameObject().SetActive(true);
    // Ends the Update checks. Otherwise the crowd walking on past a collected gate would also
    // trigger Deactivate and activate blockObstacle.
    SetEnabled(false);
    if (gateMover) gateMover->KillAllTweens();
    StartColorFade();
    if (iddleParticle) iddleParticle->gameObject().SetActive(false);
    if (Text) Text->gameObject().SetActive(false);
}

void MultiplierGate::Deactivate() {
    // On this path collected stays false, and the label and the idle effect are left as they are.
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
    // The first test keeps a value already faulted above from being reported again for each crowd:
    // 1500 gives one fault, not two.
    for (const CrowdHart* crowd : r.All<CrowdHart>())
        if (multiplier <= kMaxMultiplier && multiplier > crowd->maxStickmansCount)
            r.Fault(*this, "multiplier",
                    std::to_string(multiplier) + " is above the crowd's maximum (maxStickmansCount " +
                        std::to_string(crowd->maxStickmansCount) + ")");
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
