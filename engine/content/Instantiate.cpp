/*
 * Copies an object tree in two passes inside one world batch. CopyTree builds objects and bare
 * components and records which new id stands for which old one; CopyObject then places the root
 * and copies the reflected fields using that record. The public functions differ only in whether
 * they pass a pose and in which copy they hand back.
 */
#include "engine/content/Instantiate.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/content/FieldCopy.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// Filled by CopyTree and read by the field pass, so it has to live through the whole call.
struct Copy {
    IdRemap remap;
    std::vector<std::pair<Component*, Component*>> components;  // original, copy
};

// Creates a node before its children, because each child needs the new transform as its parent.
// Fields are left at their defaults here.
GameObject* CopyTree(const GameObject& from, World& world, Transform* parent, Copy& copy) {
    GameObject* to = parent ? world.CreateChild(from.name(), *parent) : world.CreateObject(from.name());
    to->SetTag(from.tag());
    to->SetLayer(from.layer());
    if (!from.activeSelf()) to->SetActive(false);
    Transform& t = to->transform();
    t.SetLocalPosition(from.transform().localPosition());
    t.SetLocalRotation(from.transform().localRotation());
    t.SetLocalScale(from.transform().localScale());
    copy.remap.Add(from.id(), to->id());
    for (const auto& c : from.components()) {
        // A component on its way out gets no copy and no remap entry.
        if (c->destroyRequested()) continue;
        std::unique_ptr<Component> made = ComponentRegistry::Get().Create(c->TypeName());
        if (!made) {
            Log::Error(std::string("Instantiate: component type ") + c->TypeName() + " of '" + from.name() +
                       "' is not registered; the copy goes without it");
            continue;
        }
        made->SetEnabled(c->enabled());
        Component* added = to->AddComponent(std::move(made));
        copy.remap.Add(c->id(), added->id());
        copy.components.emplace_back(c.get(), added);
    }
    for (const Transform* child : from.transform().children())
        if (!child->gameObject().destroyRequested())
            CopyTree(child->gameObject(), world, &to->transform(), copy);
    return to;
}

GameObject* CopyObject(const GameObject& original, Transform* parent, const Vec3* position,
                       const Quat* rotation, Copy& copy) {
    World& world = parent ? parent->gameObject().world() : original.world();
    copy.components.reserve(16);
    world.BeginBatch();
    GameObject* root = CopyTree(original, world, parent, copy);
    if (position) root->transform().SetPosition(*position);
    if (rotation) root->transform().SetRotation(*rotation);
    // One scratch list for every component: copying must not allocate per field where it can help it.
    thread_local std::vector<FieldValue> scratch;
    // Runs only after the whole tree exists: a field on the root may refer to an object deep below
    // it, whose new id is unknown until CopyTree returns.
    for (auto& [from, to] : copy.components) CopyFields(*from, *to, copy.remap, scratch);
    world.EndBatch();
    return root;
}

}  // namespace

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    Copy copy;
    return CopyObject(original, parent, nullptr, nullptr, copy);
}

GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    Copy copy;
    return CopyObject(original, parent, &position, &rotation, copy);
}

// Finds the counterpart by the original's address in the recorded pairs. The result is null when
// that component was skipped, being marked for destruction or of an unregistered type; the tree
// has still been copied then.
Component* InstantiateComponent(const Component& original, Transform* parent, const Vec3* position,
                                const Quat* rotation) {
    Copy copy;
    CopyObject(original.gameObject(), parent, position, rotation, copy);
    for (auto& [from, to] : copy.components)
        if (from == &original) return to;
    return nullptr;
}

}  // namespace engine
