#pragma once
// Image: a sprite drawn over its object's rectangle, tinted by a colour.
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Image : public Component {
  public:
    ENGINE_COMPONENT(Image)

    /// Sprite name in the content; empty draws a plain rectangle of the colour.
    std::string sprite;
    /// Part of the sprite drawn, 0..1 (left to right); values outside are clamped where drawn.
    float fillAmount = 1.0f;
    /// True: the image is hit by presses and covers controls beneath it, while its drawn alpha (colour
    /// alpha × canvas groups) is above 0.
    bool raycastTarget = true;

    /// r, g, b, a in 0..1; the drawn alpha is further multiplied by the canvas groups above.
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }

    void Reflect(Fields& fields) override;

  private:
    Color color_{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace engine
