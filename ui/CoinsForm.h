#pragma once
// CoinsForm: the coin counter. From GameC::OnInitComplite on it mirrors the saved coin total, in the same
// frame as every change. The scenes tag its object "CoinUI" (coins fly there).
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

    void Reflect(engine::Fields& fields) override;
    void Start() override;
    void OnDestroy() override;

  private:
    engine::Ref<GameC> game_;
    bool subscribedToCoins_ = false;
};

}  // namespace skycrowd
