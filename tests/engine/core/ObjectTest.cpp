/*
 * Checks that a Ref to an engine object turns empty once the object is destroyed, and stays empty
 * when a new object takes the same slot. The tests own their objects through unique_ptr, take refs
 * and ids while these live, then destroy them and read again. An id pairs a slot index with a
 * generation, so a repeated index still tells old from new.
 */
#include "engine/core/Object.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using engine::Object;
using engine::Ref;

struct Thing : Object {
    int value = 0;
};
struct Special : Thing {};

TEST(RefTest, EmptyRefsReadAsNullButOnlySetOnesDangle) {
    Ref<Thing> never;
    Ref<Thing> fromNull = nullptr;
    EXPECT_FALSE(never);
    EXPECT_EQ(never.get(), nullptr);
    // An unset ref and a lost one both read as null; dangling() is what tells them apart.
    EXPECT_FALSE(never.dangling());
    EXPECT_FALSE(fromNull.dangling());
    EXPECT_EQ(never, fromNull);
}

TEST(RefTest, ReadsEmptyOnceTheObjectIsGone) {
    auto t = std::make_unique<Thing>();
    t->value = 3;
    Ref<Thing> r = t.get();
    Ref<Thing> copy = r;
    ASSERT_TRUE(r);
    EXPECT_EQ(r->value, 3);
    EXPECT_EQ(r, t.get());
    t.reset();
    EXPECT_FALSE(r);
    EXPECT_FALSE(copy);
    EXPECT_EQ(r.get(), nullptr);
    EXPECT_TRUE(r.dangling());
    r.reset();
    EXPECT_FALSE(r.dangling());
}

TEST(RefTest, ReusedSlotDoesNotResurrectOldRefs) {
    auto first = std::make_unique<Thing>();
    // Copied now because the id is read from the object, which the reset below destroys.
    const auto oldId = first->id();
    Ref<Thing> old = first.get();
    first.reset();
    // The freed slot is taken by the next object; the old ref must not see it.
    auto second = std::make_unique<Thing>();
    // Asserted, since without reuse the checks below would pass without testing anything.
    ASSERT_EQ(second->id().index, oldId.index) << "slot reuse is what this test is about";
    EXPECT_NE(second->id().generation, oldId.generation);
    EXPECT_FALSE(old);
    EXPECT_EQ(Object::Find(oldId), nullptr);
    EXPECT_EQ(Object::Find(second->id()), second.get());
    Ref<Thing> fresh = second.get();
    EXPECT_FALSE(old == fresh);
}

TEST(RefTest, ManyCyclesOfReuseKeepEveryOldRefEmpty) {
    struct Seen {
        Ref<Thing> ref;
        int serial;
    };
    std::vector<Seen> seen;
    std::vector<std::unique_ptr<Thing>> live;
    int serial = 0;
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 20; ++i) {
            live.push_back(std::make_unique<Thing>());
            live.back()->value = ++serial;
            seen.push_back({live.back().get(), serial});
        }
        // Each round adds 20 and drops the oldest 15, so 5 are left after the first round and 250
        // after the last.
        live.erase(live.begin(), live.begin() + 15);  // keep a few alive across rounds
        std::size_t alive = 0;
        for (const Seen& s : seen) {
            if (Thing* p = s.ref.get()) {
                ASSERT_EQ(p->value, s.serial) << "a ref reads an object other than the one it was set to";
                ++alive;
            }
        }
        // Also catches refs that went empty while their object was still alive.
        EXPECT_EQ(alive, live.size());
    }
}

TEST(RefTest, LiveCountFollowsConstructionAndDestruction) {
    const std::size_t before = Object::LiveCount();
    {
        Thing a, b;
        EXPECT_EQ(Object::LiveCount(), before + 2);
    }
    EXPECT_EQ(Object::LiveCount(), before);
}

TEST(RefTest, DerivedRefConvertsToBase) {
    auto s = std::make_unique<Special>();
    Ref<Special> derived = s.get();
    Ref<Thing> base = derived;
    EXPECT_EQ(base.get(), s.get());
    s.reset();
    EXPECT_FALSE(base);
}

}  // namespace
