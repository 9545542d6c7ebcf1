#pragma once
// CoinDrop: coins that appear where something is earned and fly to the coin counter (each a copy of the
// `coin` template, whose CoinMove does the flight). Enemy::Die drops one set for each enemy, the boss drops
// its burst when its health runs out. A picture only: the balance still changes through the level reward
// and purchases alone.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class CoinMove;

class CoinDrop : public engine::Component {
  public:
    ENGINE_COMPONENT(CoinDrop)

    /// Scene: the coin to copy (a template's CoinMove); nothing drops when empty.
    engine::Ref<CoinMove> coin;
    /// Scene: coins per drop. [Limit: >= 0]
    int count = 1;
    /// Scene: the coins start on a ring of this radius (world units) around `offset`, facing the camera's
    /// way (the x–y plane). [Limit: >= 0]
    float spread = 0.0f;
    /// Scene: where on the object the coins start, world units from its position.
    engine::Vec3 offset{0.0f, 1.0f, 0.0f};

    /// Makes `count` coins as roots of the active scene, so that they outlive this object.
    void Drop();

    void Reflect(engine::Fields& f) override;
    void Validate(engine::ValidationReport& report) const override;
};

}  // namespace skycrowd
