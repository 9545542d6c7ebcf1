#pragma once
#include "engine/ui/Text.h"
// Spliter: a separator marker in scene listings. Its display properties are for whatever draws the
// listing; nothing in the game reads them. Every frame it detaches its children (keeping their world
// pose), so nothing stays parented under a marker while the game runs.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class Spliter : public engine::Component {
  public:
    ENGINE_COMPONENT(Spliter)

    /// The text anchor of a label: the UI layer's own alignment.
    using TextAnchor = engine::TextAlignment;

    engine::Color TextColor() const { return textColor; }
    engine::Color BackgroundColor() const { return backgroundColor; }
    TextAnchor TextAlignment() const { return textAlignment; }
    bool Extend() const { return extend; }

    void Reflect(engine::Fields& fields) override;
    void Update() override;

  private:
    // Scene values.
    engine::Color textColor{1, 1, 1, 1};
    engine::Color backgroundColor{0, 0, 0, 1};
    TextAnchor textAlignment = TextAnchor::MiddleCenter;
    bool extend = false;
};

}  // namespace skycrowd
