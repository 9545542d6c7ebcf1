#pragma once
// Drawables: what the objects of a World ask to have drawn, as proxies that their components keep up to
// date, the way physics and navigation keep theirs. The window renderer draws what is listed here and
// nothing else: it walks no scene tree and asks no component what it is. Headless runs keep the same
// lists, which nobody draws.
//
// Contract for an owner: register in OnEnable, change the proxy whenever what it draws changes, remove it
// in OnDisable (which also runs before OnDestroy and when the object is deactivated). A proxy's
// `transform` is the owner's own and outlives the registration. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/World.h"

namespace engine {

class Component;
class Transform;

enum class DrawShape : std::uint8_t {
    Mesh,    // a mesh of the renderer's library, by name
    Figure,  // a stick figure drawn from the engine's bones (Figure.h) under `transform`
};

struct Drawable {
    const Transform* transform = nullptr;  // the pose drawn
    std::string mesh = "box";              // a mesh name (DrawShape::Mesh)
    DrawShape shape = DrawShape::Mesh;
    /// The owner's own shaping under the transform (its size, its spin): drawn at transform × local.
    Mat4 local{1.0f};
    Color color{1, 1, 1, 1};
    bool visible = true;
    /// Bounds, a sphere in the space under `local`; a negative radius means the whole mesh's own.
    Vec3 boundsCentre{0.0f};
    float boundsRadius = -1.0f;
    /// A floor that shadows land on: its top face (local y, in mesh units) and half extent ([Limit: > 0]).
    bool floor = false;
    float floorTop = 0.0f, floorHalf = 0.5f;
    /// The owning object's id, for what the renderer keeps per drawable (a figure's bones).
    std::uint64_t key = 0;
    /// The renderer's resolved mesh, -1 until it resolves `mesh`; an owner that changes `mesh` resets it.
    int resolved = -1;
};

/// Index and generation: a removed drawable's id never finds another's proxy.
struct DrawableId {
    std::uint32_t index = 0, generation = 0;  // generation 0: none
    explicit operator bool() const { return generation != 0; }
};

class Drawables : public WorldSystem {
  public:
    static Drawables& Of(World& world);

    DrawableId Add(Drawable drawable);
    /// Removes it; an empty or stale id is ignored.
    void Remove(DrawableId id);
    /// The proxy, or null once removed.
    Drawable* Find(DrawableId id);

    /// Every registered proxy, in no promised order.
    std::vector<Drawable>& all() { return items_; }
    const std::vector<Drawable>& all() const { return items_; }

    /// Engine components drawn by their own kind, in the order they were enabled.
    struct List {
        std::vector<Component*> items;
        void Add(Component* c) { items.push_back(c); }
        void Remove(Component* c) { std::erase(items, c); }
    };
    List trails, effects, bars, skies;  // Trail, ParticleEffect, Slider, SkyLook

  private:
    struct Slot {
        std::uint32_t item = 0;  // index into items_ while live
        std::uint32_t generation = 1;
        bool live = false;
    };
    std::vector<Drawable> items_;
    std::vector<std::uint32_t> slotOfItem_;  // items_[i] belongs to slots_[slotOfItem_[i]]
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
};

}  // namespace engine
