#pragma once
// MultiplierGate: a gate with a number on it. The unit that enters it asks the crowd to clone and then
// calls Collect(); a gate the crowd's front unit has passed by more than 1 unit closes itself (Deactivate).
// The gates of one row (rowGates) exclude each other: collecting one closes the others at once, so a crowd
// that touches two of them still takes one. Open → Collected or Open → Passed; both are final.
//
// The trigger volume is a collider on the gate's own object (units find the gate through it); the gate
// switches off the first collider on its object, or if there is none, among its descendants.
#include <string>
#include <utility>
#include <vector>

#include "crowd/IGate.h"
#include "crowd/ITrigger.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {
class Text;
class ParticleEffect;
class NavObstacle;
class Renderer;
class Collider;
}  // namespace engine

namespace skycrowd {

class GateMover;
class MultiplierGate;

/// Where the units of a row enter one of its gates: the world heights (y) of its trigger volume where the
/// gate stands, and the volume's x range, at the gate's z.
struct GateReach {
    const MultiplierGate* gate = nullptr;
    float lo = 0.0f, hi = 0.0f;
    float left = 0.0f, right = 0.0f, z = 0.0f;
};

/// The reach bands of one row: each gate's heights (narrowed to what it covers at every moment of its swing
/// unless the row's gates swing together), and the swing the whole row shares (0 when it shares none).
struct GateRowReach {
    std::vector<GateReach> gates;  // the gate asked first, then its rowGates in order
    float down = 0.0f, up = 0.0f;  // the shared swing, below (<= 0) and above (>= 0) where the row stands
    bool complete = true;          // false when a gate has no trigger volume (it is then left out)
};

/// The heights of [from, to] that no band of `reach` covers, lowest first (seams of rounding size are no
/// gap). The validator's row rule and the developer overlay's picture of it both read these.
std::vector<std::pair<float, float>> UncoveredHeights(const GateRowReach& reach, float from, float to);

class MultiplierGate : public engine::Component, public ITrigger, public IGate {
  public:
    ENGINE_COMPONENT(MultiplierGate)

    /// The largest multiplier the validator accepts anywhere; within a level it must also not exceed the
    /// crowd's maximum.
    static constexpr int kMaxMultiplier = 1000;
    /// Scene: the factor shown and passed to the crowd, >= 1.
    int multiplier = 1;
    /// Scene: composite format of the label; argument 0 is the multiplier.
    std::string textFormat = "{0}X";
    /// Scene: the label on the gate.
    engine::Ref<engine::Text> Text;
    /// Scene, may be empty: played on Collect.
    engine::Ref<engine::ParticleEffect> CollectParticle;
    /// Scene: the idle effect, hidden on Collect.
    engine::Ref<engine::ParticleEffect> iddleParticle;
    /// Scene, inactive: activated when the gate is passed by.
    engine::Ref<engine::NavObstacle> blockObstacle;
    /// Scene, inactive: all activated on Collect.
    std::vector<engine::Ref<engine::NavObstacle>> obstacles;
    engine::Ref<GateMover> gateMover;
    /// Scene: the body whose own material colour fades.
    engine::Ref<engine::Renderer> renderer;
    engine::Color StartColor{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
    engine::Color EndColor{0.5f, 0.5f, 0.5f, 1.0f};
    /// Scene: seconds of the colour fade (in-out sine).
    float deactivatingDuration = 0.5f;
    /// Scene: the other gates of this gate's row (met at the same z); they close when this one is collected.
    /// Together the row's gates must span the crowd's whole height band, so that no height misses them all.
    std::vector<engine::Ref<MultiplierGate>> rowGates;

    ::skycrowd::TriggerType TriggerType() const override { return ::skycrowd::TriggerType::Gate; }
    int Multiplier() const override { return multiplier; }
    bool Collected() const { return collected; }
    /// Neither collected nor passed: a unit that enters it now multiplies the crowd.
    bool Open() const override { return !collected && !passed; }

    /// Called by the unit that entered the gate, after it asked the crowd to clone; the row's other open
    /// gates are passed at once.
    void Collect() override;
    /// Called by the per-frame check once the crowd's front unit is past the gate.
    void Deactivate();
    /// The label becomes textFormat formatted with the multiplier.
    void ChangeText();

    /// The reach bands of this gate's row (it and its rowGates), from the poses the gates have now.
    GateRowReach ReachOfRow() const;

    void Reflect(engine::Fields& f) override;
    void Validate(engine::ValidationReport& report) const override;
    void Start() override;
    /// Closes the gate once CrowdHart's front unit is more than 1 unit past it along z.
    void Update() override;

  private:
    /// The row's faults: gates that do not name each other, and band heights that no gate of it spans.
    void ValidateRow(engine::ValidationReport& report) const;
    engine::Collider* TriggerVolume() const;
    void DisableTriggerVolume();
    void StartColorFade();
    void ApplyFade(float value);

    bool collected = false;
    bool passed = false;
};

}  // namespace skycrowd
