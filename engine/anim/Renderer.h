#pragma once
// Renderer: what the window app draws for an object: a named mesh in a colour. Each renderer has its own
// material instance: SetMaterialColor changes this object's colour only, never another's that shares
// the authored colour. A copied object starts from the authored `color`, not from the instance colour.
//
// While enabled on an active object it keeps a proxy in the world's Drawables (registered in OnEnable,
// removed in OnDisable); every setter below updates it at once. The object's own components shape what
// is drawn: a floor sizes it, a coin spins it, an animated figure draws it from its bones.
#include <optional>
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Drawables.h"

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
    void OnEnable() override;
    void OnDisable() override;

    /// The colour of this object's material instance: the authored colour until SetMaterialColor.
    Color materialColor() const { return instanceColor_.value_or(color); }
    void SetMaterialColor(Color c);
    /// Back to the authored colour.
    void ResetMaterialColor();

    /// Drawn at the transform × `local` (a size, a spin of the object's own).
    void SetLocal(const Mat4& local);
    const Mat4& local() const { return local_; }
    void SetShape(DrawShape shape);
    DrawShape shape() const { return shape_; }
    /// Shadows land on it: its top face (local y in mesh units) and half extent.
    void SetFloor(float top, float half);
    /// Pushes the scene fields again (after an edit that set them directly).
    void Refresh();

    /// The registered proxy; empty while not enabled on an active object.
    DrawableId drawable() const { return drawable_; }

  private:
    Drawable Proxy() const;
    Drawable* Registered();

    std::optional<Color> instanceColor_;
    Mat4 local_{1.0f};
    DrawShape shape_ = DrawShape::Mesh;
    bool floor_ = false;
    float floorTop_ = 0.0f, floorHalf_ = 0.5f;
    DrawableId drawable_;
};

}  // namespace engine
