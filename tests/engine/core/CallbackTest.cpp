/*
 * Checks a list of handlers that runs in the order of adding: which handlers count as equal, which
 * one a removal takes, what edits during a raise do, and what happens when a subscriber or the
 * callback itself dies first. Listeners write lines into a journal owned by the fixture, and a
 * test raises and then compares the lines it takes out. Free functions have no object to reach the
 * journal through, so they use a global pointer that SetUp sets and TearDown clears. Taking the
 * journal empties it, so a comparison covers just the raises since the previous one.
 */
#include "engine/core/Callback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::Callback;
using engine::HandlerKey;

// Valid only while a CallbackTest runs; FreeA and FreeB dereference it without a check.
std::vector<std::string>* g_journal = nullptr;

struct Listener {
    std::string name;
    std::vector<std::string>* journal;
    Callback<int>* source = nullptr;
    void OnValue(int v) { journal->push_back(name + ":" + std::to_string(v)); }
    void Other(int v) { journal->push_back(name + ".other:" + std::to_string(v)); }
    // Needs `source` to point at the callback being raised; a test sets it before adding this
    // handler. The line is logged before the removal, so the journal shows the call even though
    // the handler is then gone.
    void RemoveSelf(int v) {
        journal->push_back(name + ".once:" + std::to_string(v));
        source->Remove(this, &Listener::RemoveSelf);
    }
};

void FreeA(int v) { g_journal->push_back("freeA:" + std::to_string(v)); }
void FreeB(int v) { g_journal->push_back("freeB:" + std::to_string(v)); }

// Two separate counters show which override ran: `base` counts the method here, `derived` the one
// in Derived.
struct Virtual {
    virtual ~Virtual() = default;
    virtual void Hit() { ++base; }
    int base = 0;
};
struct Derived : Virtual {
    void Hit() override { ++derived; }
    int derived = 0;
};

class CallbackTest : public ::testing::Test {
protected:
    void SetUp() override { g_journal = &journal; }
    void TearDown() override { g_journal = nullptr; }
    // Empties the vector in place, so the journal pointers held by the listeners and by g_journal
    // stay valid.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }

    std::vector<std::string> journal;
    Listener a{"a", &journal};
    Listener b{"b", &journal};
    Listener c{"c", &journal};
};

using Lines = std::vector<std::string>;

TEST_F(CallbackTest, RaisesInAddOrderAcrossHandlerKinds) {
    Callback<int> cb;
    cb.Add(&b, &Listener::OnValue);
    cb.Add(&FreeA);
    cb.Add(&a, &Listener::OnValue);
    // A lambda cannot be compared, so a key gives it its identity. The key's owner is c, yet none
    // of c's methods is called.
    cb.Add(HandlerKey{&c, nullptr}, [this](int v) { journal.push_back("lambda:" + std::to_string(v)); });
    cb.Raise(7);
    EXPECT_EQ(Take(), (Lines{"b:7", "freeA:7", "a:7", "lambda:7"}));
}

TEST_F(CallbackTest, EmptyRaiseDoesNothing) {
    Callback<int> cb;
    cb.Raise(1);
    EXPECT_TRUE(cb.Empty());
    cb.Add(&a, &Listener::OnValue);
    // Covers a list that was filled and emptied again, next to the one above that never held
    // anything.
    cb.Remove(&a, &Listener::OnValue);
    cb.Raise(2);
    EXPECT_TRUE(Take().empty());
    Callback<> none;
    none.Raise();
}

TEST_F(CallbackTest, AddingTwiceRunsTwiceAndOneRemoveLeavesOne) {
    Callback<int> cb;
    cb.Add(&a, &Listener::OnValue);
    cb.Add(&a, &Listener::OnValue);
    cb.Raise(1);
    EXPECT_EQ(Take(), (Lines{"a:1", "a:1"}));
    // Adding does not merge equal handlers, and a removal takes one of them, not both.
    cb.Remove(&a, &Listener::OnValue);
    cb.Raise(2);
    EXPECT_EQ(Take(), (Lines{"a:2"}));
}

TEST_F(CallbackTest, RemoveTakesTheLastEqualHandler) {
    Callback<int> cb;
    // a, b, a, c: removing a must leave a, b, c, not b, a, c.
    cb.Add(&a, &Listener::OnValue);
    cb.Add(&b, &Listener::OnValue);
    cb.Add(&a, &Listener::OnValue);
    cb.Add(&c, &Listener::OnValue);
    cb.Remove(&a, &Listener::OnValue);
    cb.Raise(0);
    EXPECT_EQ(Take(), (Lines{"a:0", "b:0", "c:0"}));

    // The same rule for free functions: A, B, A without its last A is A, B; taking the first would
    // leave B, A.
    Callback<int> free;
    free.Add(&FreeA);
    free.Add(&FreeB);
    free.Add(&FreeA);
    free.Remove(&FreeA);
    free.Raise(0);
    EXPECT_EQ(Take(), (Lines{"freeA:0", "freeB:0"}));
}

TEST_F(CallbackTest, HandlersAreEqualOnlyWhenObjectAndFunctionMatch) {
    Callback<int> cb;
    cb.Add(&a, &Listener::OnValue);
    cb.Add(&a, &Listener::Other);
    cb.Add(&b, &Listener::OnValue);
    cb.Add(&FreeA);
    // Shares its owner with the two handlers on a, so the tag and the kind of handler have to
    // count as well.
    cb.Add(HandlerKey{&a, &journal}, [this](int) { journal.push_back("keyed"); });
    struct Case {
        const char* what;
        std::function<void()> remove;
    };
    // Each removal names something close to a registered handler but not equal to it.
    const Case cases[] = {
        {"other object, same method", [&] { cb.Remove(&c, &Listener::OnValue); }},
        {"same object, other method", [&] { cb.Remove(&b, &Listener::Other); }},
        {"other free function", [&] { cb.Remove(&FreeB); }},
        {"key with other tag", [&] { cb.Remove(HandlerKey{&a, nullptr}); }},
        {"key with other owner", [&] { cb.Remove(HandlerKey{&b, &journal}); }},
    };
    // The cases share one callback, so the count must still be 5 after each of them; the raise
    // below then shows that the order is untouched too.
    for (const Case& k : cases) {
        k.remove();
        EXPECT_EQ(cb.Count(), 5u) << k.what;
    }
    cb.Raise(3);
    EXPECT_EQ(Take(), (Lines{"a:3", "a.other:3", "b:3", "freeA:3", "keyed"}));
}

TEST_F(CallbackTest, KeyedLambdaIsRemovedByItsKey) {
    Callback<int> cb;
    int tagA = 0, tagB = 0;
    // Only the addresses of the tags matter; their values are not read. The third handler repeats
    // the first one's key, so removing that key takes A2 and leaves A1.
    cb.Add(HandlerKey{this, &tagA}, [this](int v) { journal.push_back("A" + std::to_string(v)); });
    cb.Add(HandlerKey{this, &tagB}, [this](int v) { journal.push_back("B" + std::to_string(v)); });
    cb.Add(HandlerKey{this, &tagA}, [this](int v) { journal.push_back("A2-" + std::to_string(v)); });
    cb.Remove(HandlerKey{this, &tagA});
    cb.Raise(1);
    EXPECT_EQ(Take(), (Lines{"A1", "B1"}));
}

TEST_F(CallbackTest, VirtualMethodsDispatchAndCompareByMethod) {
    Callback<> cb;
    Derived d;
    Virtual* base = &d;
    // A pointer to a virtual method dispatches on the object, so raising runs Derived::Hit
    // although the handler names Virtual::Hit. The same pair of object and method then finds it
    // for removal.
    cb.Add(base, &Virtual::Hit);
    cb.Raise();
    EXPECT_EQ(d.derived, 1);
    EXPECT_EQ(d.base, 0);
    cb.Remove(base, &Virtual::Hit);
    EXPECT_TRUE(cb.Empty());
}

TEST_F(CallbackTest, RemovingUnknownHandlerChangesNothing) {
    Callback<int> cb;
    cb.Remove(&a, &Listener::OnValue);  // on an empty list
    cb.Add(&b, &Listener::OnValue);
    cb.Remove(&a, &Listener::OnValue);
    cb.Remove(&FreeA);
    cb.Remove(HandlerKey{&a, nullptr});
    cb.Raise(5);
    EXPECT_EQ(Take(), (Lines{"b:5"}));
}

TEST_F(CallbackTest, HandlerRemovingItselfStillLetsTheOthersOfThatRaiseRun) {
    Callback<int> cb;
    a.source = &cb;
    b.source = &cb;
    cb.Add(&a, &Listener::RemoveSelf);
    cb.Add(&b, &Listener::RemoveSelf);
    cb.Add(&c, &Listener::OnValue);
    // Both a and b remove themselves while the list is being walked. If the walk followed the
    // shrinking list, b would move into a's place and be skipped.
    cb.Raise(1);
    EXPECT_EQ(Take(), (Lines{"a.once:1", "b.once:1", "c:1"}));
    cb.Raise(2);
    EXPECT_EQ(Take(), (Lines{"c:2"}));
}

TEST_F(CallbackTest, EditsDuringARaiseApplyToLaterRaisesOnly) {
    Callback<int> cb;
    bool first = true;
    // The first handler removes a later one and adds a new one; the raise in progress keeps its list.
    cb.Add(HandlerKey{this, nullptr}, [&](int v) {
        journal.push_back("editor:" + std::to_string(v));
        // Limits the edits to the first raise; without it c would be added again on each raise.
        if (!first) return;
        first = false;
        cb.Remove(&b, &Listener::OnValue);
        cb.Add(&c, &Listener::OnValue);
    });
    cb.Add(&b, &Listener::OnValue);
    cb.Raise(1);
    EXPECT_EQ(Take(), (Lines{"editor:1", "b:1"}));
    cb.Raise(2);
    EXPECT_EQ(Take(), (Lines{"editor:2", "c:2"}));
}

TEST_F(CallbackTest, NestedRaiseSeesEditsMadeBeforeIt) {
    Callback<int> cb;
    int depth = 0;
    cb.Add(HandlerKey{this, nullptr}, [&](int v) {
        journal.push_back("outer:" + std::to_string(v));
        // Ends the recursion: the first call sees depth 0 and goes on, the nested one sees 1 and
        // returns.
        if (depth++ > 0) return;
        cb.Add(&a, &Listener::OnValue);
        cb.Raise(v + 10);  // a later raise: sees the added handler
    });
    cb.Add(&b, &Listener::OnValue);
    cb.Raise(1);
    // The nested raise passes 1 + 10 = 11 and runs outer, b and the new a. Then the first raise
    // goes on with its own list, which has b but not a.
    EXPECT_EQ(Take(), (Lines{"outer:1", "outer:11", "b:11", "a:11", "b:1"}));
}

TEST_F(CallbackTest, ClearDuringARaiseFinishesThatRaise) {
    Callback<int> cb;
    cb.Add(HandlerKey{this, nullptr}, [&](int) { cb.Clear(); });
    cb.Add(&a, &Listener::OnValue);
    // The clearing handler runs first, so a is called from a list that cb no longer holds.
    cb.Raise(1);
    EXPECT_EQ(Take(), (Lines{"a:1"}));
    EXPECT_TRUE(cb.Empty());
    cb.Raise(2);
    EXPECT_TRUE(Take().empty());
}

TEST_F(CallbackTest, ArgumentsArePassedToEveryHandler) {
    Callback<const std::string&, int> cb;
    std::string seen;
    cb.Add(HandlerKey{this, nullptr}, [&](const std::string& s, int n) { seen += s + std::to_string(n); });
    // The tag differs from the null one above, which makes this a distinct handler. It must see
    // the same "x" and 4 that the first one got.
    cb.Add(HandlerKey{this, &seen}, [&](const std::string& s, int n) { seen += "|" + s + std::to_string(n); });
    cb.Raise("x", 4);
    EXPECT_EQ(seen, "x4|x4");
}

}  // namespace

// Subscribers that are scene objects: a handler outliving its object must never be called.
struct Subscriber : engine::Object {
    explicit Subscriber(std::vector<std::string>* j, std::string n) : journal(j), name(std::move(n)) {}
    void OnValue(int v) { journal->push_back(name + ":" + std::to_string(v)); }
    std::vector<std::string>* journal;
    std::string name;
};

TEST_F(CallbackTest, AHandlerWhoseObjectIsGoneIsSkippedAndDropped) {
    Callback<int> cb;
    auto gone = std::make_unique<Subscriber>(&journal, "gone");
    Subscriber kept(&journal, "kept");
    cb.Add(gone.get(), &Subscriber::OnValue);
    cb.Add(&kept, &Subscriber::OnValue);
    // The list still holds a handler for the destroyed object, and raising must notice that
    // without calling through it.
    gone.reset();  // never removed its handler
    EXPECT_EQ(cb.Count(), 2u) << "dropped on the next raise, not before";
    cb.Raise(1);
    EXPECT_EQ(Take(), (Lines{"kept:1"}));
    EXPECT_EQ(cb.Count(), 1u);

    // A new object, likely at the freed address and in the freed slot: its own handler runs once, and
    // removing it leaves nothing behind that belonged to the old one.
    auto next = std::make_unique<Subscriber>(&journal, "next");
    cb.Add(next.get(), &Subscriber::OnValue);
    cb.Raise(2);
    EXPECT_EQ(Take(), (Lines{"kept:2", "next:2"}));
    // Only kept is left afterwards: a stale handler from the old object would show up as an extra
    // line in the next raise.
    cb.Remove(next.get(), &Subscriber::OnValue);
    cb.Raise(3);
    EXPECT_EQ(Take(), (Lines{"kept:3"}));
}

TEST_F(CallbackTest, AnObjectDestroyedDuringARaiseIsNotCalledLaterInIt) {
    Callback<int> cb;
    auto victim = std::make_unique<Subscriber>(&journal, "victim");
    Callback<int>* self = &cb;
    // Added first, so the victim dies before its own turn in the same raise. The count of 1
    // afterwards shows that its handler is dropped in that raise, not in the next.
    cb.Add(HandlerKey{self, nullptr}, [&](int) { victim.reset(); });
    cb.Add(victim.get(), &Subscriber::OnValue);
    cb.Raise(1);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(cb.Count(), 1u);
}

TEST_F(CallbackTest, AScopedConnectionEndsTheSubscriptionWithItsOwner) {
    Callback<int> cb;
    {
        // Leaving the block destroys the connection, which removes the handler; nothing calls
        // Remove.
        const engine::ScopedConnection connection = cb.Connect(&a, &Listener::OnValue);
        EXPECT_TRUE(connection.connected());
        cb.Raise(1);
    }
    cb.Raise(2);
    EXPECT_EQ(Take(), (Lines{"a:1"}));
    EXPECT_EQ(cb.Count(), 0u);

    // Moved into a member, it lasts as long as the member; disconnecting twice does nothing more.
    engine::ScopedConnection held;
    // The temporary that was moved from is destroyed at the end of this statement and must not end
    // the subscription.
    held = cb.Connect(&b, &Listener::OnValue);
    cb.Add(&b, &Listener::OnValue);  // an equal handler added by hand stays
    cb.Raise(3);
    held.Disconnect();
    // Must not fall back on removing an equal handler: the one added by hand would go, and b:4
    // would be missing below.
    held.Disconnect();
    cb.Raise(4);
    EXPECT_EQ(Take(), (Lines{"b:3", "b:3", "b:4"}));
}

TEST_F(CallbackTest, AConnectionOutlivingItsCallbackDoesNothing) {
    engine::ScopedConnection connection;
    {
        Callback<int> cb;
        // The callback is destroyed at the end of this block while the connection lives on, so the
        // connection has to learn of it without a call to Disconnect.
        connection = cb.Connect(&a, &Listener::OnValue);
    }
    EXPECT_FALSE(connection.connected());
    connection.Disconnect();  // under the address sanitizer: no touch of the freed callback
}
