/*
 * Keeps a renderer's state and its proxy in the world's Drawables in step. OnEnable registers a
 * full proxy, and after that a setter stores the member first and then patches the proxy. A change
 * made while disabled therefore waits in the member for the next OnEnable. SkyLook lists itself as
 * a pointer instead, so it has no copy to update.
 */
#include "engine/anim/Renderer.h"

#include "engine/anim/SkyLook.h"
#include "engine/content/Fields.h"
#include "engine/scene/GameObject.h"

namespace engine {

void Renderer::Reflect(Fields& f) {
    f.Field("color", color);
    f.Field("mesh", mesh);
    f.Field("visible", visible);
}

Drawable Renderer::Proxy() const {
    Drawable d;
    d.transform = &gameObject().transform();
    d.mesh = mesh;
    d.shape = shape_;
    d.local = local_;
    d.color = materialColor();
    d.visible = visible;
    d.floor = floor_;
    d.floorTop = floorTop_;
    d.floorHalf = floorHalf_;
    const ObjectId id = gameObject().id();
    // The index fills the high half and the generation the low: index 3, generation 2 gives
    // 0x300000002.
    d.key = (std::uint64_t(id.index) << 32) | id.generation;
    return d;
}

// Null means there is no proxy to patch; callers then change only the members.
Drawable* Renderer::Registered() {
    Drawables* drawables = drawable_ ? world().GetSystem<Drawables>() : nullptr;
    return drawables ? drawables->Find(drawable_) : nullptr;
}

void Renderer::OnEnable() {
    if (!drawable_) drawable_ = Drawables::Of(world()).Add(Proxy());
}

void Renderer::OnDisable() {
    if (Drawables* drawables = world().GetSystem<Drawables>()) drawables->Remove(drawable_);
    // The empty id lets the next OnEnable register again.
    drawable_ = {};
}

void Renderer::SetMaterialColor(Color c) {
    instanceColor_ = c;
    if (Drawable* d = Registered()) d->color = c;
}

void Renderer::ResetMaterialColor() {
    instanceColor_.reset();
    if (Drawable* d = Registered()) d->color = color;
}

void Renderer::SetLocal(const Mat4& local) {
    local_ = local;
    if (Drawable* d = Registered()) d->local = local;
}

void Renderer::SetShape(DrawShape shape) {
    shape_ = shape;
    if (Drawable* d = Registered()) d->shape = shape;
}

void Renderer::SetFloor(float top, float half) {
    floor_ = true;
    floorTop_ = top;
    floorHalf_ = half;
    if (Drawable* d = Registered()) {
        d->floor = true;
        d->floorTop = top;
        d->floorHalf = half;
    }
}

void Renderer::Refresh() {
    if (Drawable* d = Registered()) *d = Proxy();
}

void SkyLook::Reflect(Fields& f) {
    f.Field("top", top);
    f.Field("horizon", horizon);
    f.Field("land", land);
}

void SkyLook::OnEnable() {
    Drawables::Of(world()).skies.Add(this);
}

void SkyLook::OnDisable() {
    if (Drawables* d = world().GetSystem<Drawables>()) d->skies.Remove(this);
}

}  // namespace engine
