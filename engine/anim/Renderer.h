#pragma once
// Renderer: what the window app draws for an object: a named mesh in a colour. Each renderer has its own
// material instance: SetMaterialColor changes this object's colour only, never another's that shares
// the authored colour. A copied object starts from the authored `color`, not from the instance colour.
#include <optional>
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"

namespace engine {

class Renderer : public Component {
  public:
    ENGINE_COMPONENT(Renderer)

    /// Scene: the material colour as authored (r, g, b, a in 0..1).
    Color color{1, 1, 1, 1};
    /// Scene: a mesh the window renderer knows: "capsule", "box", "sphere", "gate", "glider", ...
    std::string mesh = "box";
    /// Scene: drawn at all.
    bool visible = true;

    void Reflect(Fields& fields) override;

    /// The colour of this object's material instance: the authored colour until SetMaterialColor.
    Color materialColor() const { return instanceColor_.value_or(color); }
    void SetMaterialColor(Color c) { instanceColor_ = c; }
    /// Back to the authored colour.
    void ResetMaterialColor() { instanceColor_.reset(); }

  private:
    std::optional<Color> instanceColor_;
};

}  // namespace engine
