#pragma once
// CoinsForm: the coin counter. From GameC::OnInitComplite on it mirrors the saved coin total: a fall, or a
// rise with no coin in the air, in the same frame; a rise while coins fly to the counter (a level's
// reward, credited as its coins take off) counts up as each coin lands, and reaches the total with the
// last one, or kMaxHoldSeconds after the rise at the latest. The scenes tag its object "CoinUI" (coins fly
// there).
#include <cstdint>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class Text;
}

namespace skycrowd {

class GameC;

class CoinsForm : public engine::Component {
  public:
    ENGINE_COMPONENT(CoinsForm)

    /// Scene: shows the coin total.
    engine::Ref<engine::Text> coinsCount;

    /// Follows the saved coins' OnValueChanged and shows the current total.
    void Init();
    /// The label shows `count` as a plain decimal number.
    void SetConsCount(int count);
    /// The number on the label now (behind the saved total while coins are landing).
    int shownCount() const { return shown_; }

    static constexpr double kMaxHoldSeconds = 2.5;

    void Reflect(engine::Fields& fields) override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    void CoinsChanged(int count);
    void CoinArrived();
    void Show(int count);

    engine::Ref<GameC> game_;
    bool subscribedToCoins_ = false;
    int shown_ = 0;
    int total_ = 0;         // the saved total the label is counting towards
    double heldSince_ = 0;  // game time of the rise being counted up
    // A rise shown at once for want of coins in the air, in case its coins set off later in the same frame
    // (the last unit dies before the enemy that killed it drops its coin).
    std::uint64_t riseFrame_ = ~std::uint64_t(0);
    int riseFrom_ = 0;
};

}  // namespace skycrowd
