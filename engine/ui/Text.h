#pragma once
// Text: a label drawn inside its object's rectangle. Labels are never hit by presses.
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text : public Component {
  public:
    ENGINE_COMPONENT(Text)

    /// Canvas units, > 0.
    int fontSize = 36;
    TextAlignment alignment = TextAlignment::MiddleCenter;

    /// UTF-8.
    const std::string& text() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }
    /// r, g, b, a in 0..1; the drawn alpha is further multiplied by the canvas groups above.
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }

    void Reflect(Fields& fields) override;

  private:
    std::string text_;
    Color color_{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace engine
