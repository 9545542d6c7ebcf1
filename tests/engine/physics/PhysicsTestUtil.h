/*
 * Gives each physics test its own world and short builders, so a test reads as a scene followed by
 * checks. Box and Sphere build on Object, which attaches a ContactRecorder; after Frames has
 * stepped the world, Rec fetches that recorder and the test reads the contacts from it.
 */
#pragma once
// A world with a physics system, helpers that build colliders, and a component that records contacts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine::test {

/// Records every contact its object receives, by the other object's name.
class ContactRecorder : public Component {
  public:
    ENGINE_COMPONENT(ContactRecorder)
    std::vector<std::string> triggers;
    std::vector<std::string> collisions;
    // Filled together with collisions, so index i in both describes the same contact.
    std::vector<Collision> details;
    void OnTriggerEnter(Collider& other) override { triggers.push_back(other.gameObject().name()); }
    void OnCollisionEnter(Collision& c) override {
        collisions.push_back(c.gameObject->name());
        details.push_back(c);
    }
    int TriggersWith(const std::string& name) const {
        // Counts enter calls, not distinct objects: a trigger entered twice by the same object
        // counts 2.
        return int(std::count(triggers.begin(), triggers.end(), name));
    }
    int CollisionsWith(const std::string& name) const {
        return int(std::count(collisions.begin(), collisions.end(), name));
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    World world;
    // Must stay declared after world, because members are initialised in declaration order and Of
    // takes the finished world.
    PhysicsSystem& physics = PhysicsSystem::Of(world);

    // With the default dt, Frames(60) simulates one second.
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) world.Step(dt);
    }
    GameObject* Object(const std::string& name, Vec3 position, Transform* parent = nullptr) {
        GameObject* go = parent ? world.CreateChild(name, *parent) : world.CreateObject(name);
        go->transform().SetPosition(position);
        go->AddComponent<ContactRecorder>();
        return go;
    }
    // Adds no Rigidbody; a test that needs one adds it to the returned collider's object.
    BoxCollider* Box(const std::string& name, Vec3 position, Vec3 size, bool trigger = false) {
        GameObject* go = Object(name, position);
        auto* c = go->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return c;
    }
    SphereCollider* Sphere(const std::string& name, Vec3 position, float radius, bool trigger = false) {
        GameObject* go = Object(name, position);
        auto* c = go->AddComponent<SphereCollider>();
        c->radius = radius;
        c->isTrigger = trigger;
        return c;
    }
    static ContactRecorder& Rec(Component* c) { return Rec(&c->gameObject()); }
    // Dereferences without a null check, so the object must carry a recorder, as those made by
    // Object do.
    static ContactRecorder& Rec(GameObject* go) { return *go->GetComponent<ContactRecorder>(); }
};

}  // namespace engine::test
