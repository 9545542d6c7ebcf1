/*
 * Gives content tests components whose state can be set, copied and compared. Each Reflect hands
 * its fields to an engine::Fields visitor under fixed names, and nested records do the same for
 * their own members. Awake and Start append to the log returned by Calls(), which all the
 * components share, so tests can check order across objects. RegisterTestComponents ties the types
 * to their names, and tests clear the log themselves.
 */
#pragma once
// Small components with one field of every kind, and a log of their lifecycle calls.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Fields.h"
#include "engine/content/Methods.h"
#include "engine/curve/AnimationCurve.h"
#include "engine/scene/World.h"

namespace contenttest {

// Swim skips to 7, so its value differs from its position in the list (2). Code that confused the
// two would show up.
enum class Kind { Walk, Fly, Swim = 7 };

// A record used in a list. It carries a ref, so refs nested inside list elements get exercised
// too.
struct Level {
    int cost = 1;
    float speed = 2.0f;
    engine::Ref<engine::GameObject> prefab;
    void Reflect(engine::Fields& f) {
        f.Field("cost", cost);
        f.Field("speed", speed);
        f.Field("prefab", prefab);
    }
};

struct Tuning {
    float gain = 0.5f;
    std::string note = "n";
    void Reflect(engine::Fields& f) {
        f.Field("gain", gain);
        f.Field("note", note);
    }
};

/// Lifecycle calls of every test component, as "Awake Name" / "Start Name".
std::vector<std::string>& Calls();

// The defaults are mostly non-zero or non-empty, such as count 3 and label "probe", so a field
// left at its default can be told from one that was cleared.
class Probe : public engine::Component {
  public:
    ENGINE_COMPONENT(Probe)
    bool flag = false;
    int count = 3;
    float speed = 1.5f;
    std::string label = "probe";
    engine::Vec2 size{1, 2};
    engine::Vec3 offset{0, 0, 0};
    engine::Vec4 color{1, 1, 1, 1};
    engine::AnimationCurve curve;
    engine::LayerMask mask;
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<engine::Vec3> points;
    std::vector<std::string> names;
    engine::Ref<engine::GameObject> target;
    engine::Ref<Probe> other;
    std::vector<engine::Ref<engine::GameObject>> list;
    Kind kind = Kind::Walk;
    Tuning tuning;
    std::vector<Level> levels;
    engine::MethodBinding onClick;

    // These counters and the flag below are left out of Reflect on purpose: they describe what
    // happened to this one instance, so a copy begins at zero.
    int awakeCount = 0;
    int startCount = 0;
    bool targetSetInAwake = false;
    int pokes = 0;
    void Poke() { ++pokes; }

    void Reflect(engine::Fields& f) override {
        f.Field("flag", flag);
        f.Field("count", count);
        f.Field("speed", speed);
        f.Field("label", label);
        f.Field("size", size);
        f.Field("offset", offset);
        f.Field("color", color);
        f.Field("curve", curve);
        f.Field("mask", mask);
        f.Field("ints", ints);
        f.Field("floats", floats);
        f.Field("points", points);
        f.Field("names", names);
        f.Field("target", target);
        f.Field("other", other);
        f.Field("list", list);
        // Enums need their name and value pairs spelled out; a new Kind has to be added here as
        // well.
        f.Enum("kind", kind, {{"Walk", Kind::Walk}, {"Fly", Kind::Fly}, {"Swim", Kind::Swim}});
        // Record visits one nested struct through its own Reflect, while Records does so for a
        // vector of them.
        f.Record("tuning", tuning);
        f.Records("levels", levels);
        f.Field("onClick", onClick);
    }
    void Awake() override {
        ++awakeCount;
        // Captured at the moment of Awake, because looking at target later couldn't show whether
        // it was already set by then.
        targetSetInAwake = bool(target);
        // Probe adds no suffix, unlike Early and Late, so "Awake Arm" and "Awake Arm early" tell
        // apart components on the same object.
        Calls().push_back("Awake " + gameObject().name());
    }
    void Start() override {
        ++startCount;
        Calls().push_back("Start " + gameObject().name());
    }
};

/// Wakes early (execution order -5).
class Early : public engine::Component {
  public:
    ENGINE_COMPONENT(Early)
    int ExecutionOrder() const override { return -5; }
    // Points at a component rather than a game object, and may sit on a different object from this
    // one.
    engine::Ref<Probe> probe;
    void Reflect(engine::Fields& f) override { f.Field("probe", probe); }
    void Awake() override { Calls().push_back("Awake " + gameObject().name() + " early"); }
};

/// Wakes late (execution order 10).
class Late : public engine::Component {
  public:
    ENGINE_COMPONENT(Late)
    int ExecutionOrder() const override { return 10; }
    void Awake() override { Calls().push_back("Awake " + gameObject().name() + " late"); }
};

// Call before creating or copying these components by name; the tests do it in SetUp.
void RegisterTestComponents();

/// A fresh folder under the system temp folder; files written relative to it.
class TempDir {
  public:
    // Creates the folder at once; the destructor deletes it with everything inside, so paths taken
    // from path() are good only while this object lives.
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    void Write(const std::string& relative, const std::string& text) const;

  private:
    std::string path_;
};

}  // namespace contenttest
