#pragma once
// BossHP: the boss's health bar. Shows Boss::Instance()'s health as a whole number (halves to even,
// 0 below 0) and eases the slider towards it; hides on any level end.
#include "engine/content/ComponentRegistry.h"
#include "engine/scene/Component.h"

namespace engine {
class Text;
class Slider;
class Canvas;
}  // namespace engine

namespace skycrowd {

class GameC;

class BossHP : public engine::Component {
  public:
    ENGINE_COMPONENT(BossHP)

    /// Scene: the health as a whole number.
    engine::Ref<engine::Text> text;
    /// Scene: the bar, 0..StartHP.
    engine::Ref<engine::Slider> slider;
    /// Scene: the bar's canvas; its camera becomes the main camera.
    engine::Ref<engine::Canvas> canvas;

    /// Deactivates the bar's object; the win flag is ignored.
    void Hide(bool win);

    void Reflect(engine::Fields& f) override;
    void Start() override;
    void Update() override;
    /// Faces the canvas's camera: the bar hangs on the boss, who turns to the crowd, and seen edge-on it
    /// was gone from the screen.
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    engine::Ref<GameC> game_;
};

/// The label's number: nearest integer with halves to even, 0 for negative health.
int BossHPValue(float hp);

}  // namespace skycrowd
