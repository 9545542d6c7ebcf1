#include "engine/scene/Drawables.h"

#include <utility>

namespace engine {

Drawables& Drawables::Of(World& world) {
    if (Drawables* existing = world.GetSystem<Drawables>()) return *existing;
    return world.AddSystem<Drawables>();
}

DrawableId Drawables::Add(Drawable drawable) {
    std::uint32_t s;
    if (!freeSlots_.empty()) {
        s = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        s = std::uint32_t(slots_.size());
        slots_.push_back({});
        // Room for every slot to come free: removing one in a frame never allocates.
        if (freeSlots_.capacity() < slots_.capacity()) freeSlots_.reserve(slots_.capacity());
    }
    Slot& slot = slots_[s];
    slot.item = std::uint32_t(items_.size());
    slot.live = true;
    items_.push_back(std::move(drawable));
    slotOfItem_.push_back(s);
    return {s, slot.generation};
}

void Drawables::Remove(DrawableId id) {
    if (!Find(id)) return;
    Slot& slot = slots_[id.index];
    // The last proxy takes the removed one's place: removing costs the same however many there are.
    const std::uint32_t last = std::uint32_t(items_.size() - 1);
    if (slot.item != last) {
        items_[slot.item] = std::move(items_[last]);
        slotOfItem_[slot.item] = slotOfItem_[last];
        slots_[slotOfItem_[slot.item]].item = slot.item;
    }
    items_.pop_back();
    slotOfItem_.pop_back();
    slot.live = false;
    if (++slot.generation == 0) slot.generation = 1;
    freeSlots_.push_back(id.index);
}

Drawable* Drawables::Find(DrawableId id) {
    if (!id || id.index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[id.index];
    return slot.live && slot.generation == id.generation ? &items_[slot.item] : nullptr;
}

}  // namespace engine
