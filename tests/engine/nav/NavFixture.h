/*
 * Builds a world for navigation tests and steps it. The Make helpers create an object with one
 * component, fill in its fields inside a batch and return a pointer to that component, whose
 * object lives in the world. The stepping helpers turn seconds into whole frames and call back
 * after each one.
 */
#pragma once
// A world with navigation surfaces and agents, stepped at 1/60 s.
#include <gtest/gtest.h>

#include <functional>

#include "engine/nav/NavAgent.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavSurface.h"
#include "engine/nav/NavSystem.h"
#include "engine/scene/World.h"

namespace engine::test {

class NavFixture : public ::testing::Test {
protected:
    static constexpr float kDt = 1.0f / 60.0f;

    World world;

    /// A surface `size` large, centred at `position`, rotated by `euler` degrees.
    NavSurface* MakeSurface(Vec2 size, Vec3 position = Vec3(0.0f), Vec3 euler = Vec3(0.0f), int maxAgents = 64) {
        world.BeginBatch();
        GameObject* go = world.CreateObject("surface");
        go->transform().SetPosition(position);
        go->transform().SetEulerAngles(euler);
        auto* s = go->AddComponent<NavSurface>();
        s->size = size;
        s->maxAgents = maxAgents;
        world.EndBatch();
        return s;
    }

    NavAgent* MakeAgent(Vec3 position, float speed = 3.5f, float acceleration = 8.0f, float radius = 0.3f) {
        world.BeginBatch();
        GameObject* go = world.CreateObject("agent");
        go->transform().SetPosition(position);
        auto* a = go->AddComponent<NavAgent>();
        a->speed = speed;
        a->acceleration = acceleration;
        a->radius = radius;
        a->angularSpeed = 720.0f;
        world.EndBatch();
        return a;
    }

    NavObstacle* MakeBox(Vec3 position, Vec3 size, bool active = true) {
        world.BeginBatch();
        GameObject* go = world.CreateObject("obstacle");
        go->transform().SetPosition(position);
        auto* o = go->AddComponent<NavObstacle>();
        o->shape = NavObstacle::Shape::Box;
        o->size = size;
        // Set before the batch ends, so an inactive obstacle is already off when the batch closes.
        go->SetActive(active);
        world.EndBatch();
        return o;
    }

    /// Steps `seconds` of game time; `each` (when given) runs after every frame.
    void Run(float seconds, const std::function<void()>& each = {}) {
        // Adding a half rounds to the nearest frame: 0.8 s gives 48, and a quotient that comes out
        // just under 60 is not cut to 59.
        const int frames = int(seconds / kDt + 0.5f);
        for (int i = 0; i < frames; ++i) {
            world.Step(kDt);
            if (each) each();
        }
    }

    /// Steps until `done` holds or `seconds` pass; true when it held.
    bool RunUntil(float seconds, const std::function<bool()>& done) {
        const int frames = int(seconds / kDt + 0.5f);
        for (int i = 0; i < frames; ++i) {
            world.Step(kDt);
            // Checked after the step, so a condition that already holds still costs one frame, and
            // with zero frames it is not asked at all.
            if (done()) return true;
        }
        return false;
    }

    static Vec3 Pos(const NavAgent* a) { return a->transform().position(); }
};

}  // namespace engine::test
