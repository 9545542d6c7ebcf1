/*
 * Gives every Object a slot in one shared table and takes it back on destruction. Freed slots are
 * reused, last freed first, and the generation tells the old occupant from the new one.
 */
#include "engine/core/Object.h"

#include <vector>

namespace engine {
namespace {

using Slot = detail::ObjectSlot;

struct Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays empty
    std::vector<std::uint32_t> free;
    std::size_t live = 0;
    std::uint64_t made = 0;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

Object::Object() {
    Table& t = table();
    std::uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back({});
        // Growing may move the vector, so the pointer and count that Find reads are published
        // again.
        detail::g_objectSlots = t.slots.data();
        detail::g_objectSlotCount = t.slots.size();
    }
    t.slots[index].object = this;
    id_ = {index, t.slots[index].generation};
    ++t.live;
    ++t.made;
}

Object::~Object() {
    Table& t = table();
    Slot& s = t.slots[id_.index];
    s.object = nullptr;
    // Ids handed out earlier stop matching here; 0 is skipped on wrap-around because it marks an
    // empty id.
    if (++s.generation == 0) s.generation = 1;
    t.free.push_back(id_.index);
    --t.live;
}

std::size_t Object::LiveCount() {
    return table().live;
}

std::uint64_t Object::MadeCount() {
    return table().made;
}

}  // namespace engine
