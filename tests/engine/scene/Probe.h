#pragma once
// A component that writes every lifecycle call into a shared journal, with optional hooks, for tests that
// check the order in which the world calls components.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/World.h"

namespace enginetest {

struct Journal {
    std::vector<std::string> lines;
    bool logUpdates = true;

    void Add(std::string line) { lines.push_back(std::move(line)); }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    int CountOf(const std::string& line) const {
        int n = 0;
        for (auto& l : lines) n += l == line;
        return n;
    }
};

class Probe : public engine::Component {
public:
    Probe(Journal& journal, std::string label, int order = 0)
        : journal_(journal), label_(std::move(label)), order_(order) {}

    const char* TypeName() const override { return "Probe"; }
    int ExecutionOrder() const override { return order_; }
    const std::string& label() const { return label_; }

    void Awake() override { Note("Awake", onAwake); }
    void OnEnable() override { Note("OnEnable", onEnable); }
    void Start() override { Note("Start", onStart); }
    void Update() override {
        if (journal_.logUpdates) journal_.Add(label_ + ".Update");
        Call(onUpdate);
    }
    void LateUpdate() override {
        if (journal_.logUpdates) journal_.Add(label_ + ".LateUpdate");
        Call(onLateUpdate);
    }
    void OnDisable() override { Note("OnDisable", onDisable); }
    void OnDestroy() override { Note("OnDestroy", onDestroy); }

    using Hook = std::function<void(Probe&)>;
    Hook onAwake, onEnable, onStart, onUpdate, onLateUpdate, onDisable, onDestroy;

private:
    void Note(const char* what, const Hook& hook) {
        journal_.Add(label_ + "." + what);
        Call(hook);
    }
    // A copy, so that a hook may clear or replace itself while it runs.
    void Call(const Hook& hook) {
        if (Hook h = hook) h(*this);
    }
    Journal& journal_;
    std::string label_;
    int order_;
};

/// One world stepped at a fixed 1/60 s, quiet log.
class WorldFixture {
public:
    static constexpr float kDt = 1.0f / 60.0f;
    Journal journal;      // outlives the world: OnDestroy writes to it while the world goes
    engine::World world;

    engine::GameObject* Make(const std::string& name, engine::Transform* parent = nullptr) {
        return parent ? world.CreateChild(name, *parent) : world.CreateObject(name);
    }
    Probe* Attach(engine::GameObject* go, const std::string& label, int order = 0) {
        return go->AddComponent<Probe>(journal, label, order);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(kDt);
    }
};

}  // namespace enginetest
