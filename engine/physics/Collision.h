#pragma once
// What OnCollisionEnter receives: the contact seen from the receiver, describing the *other* object.
#include "engine/core/Math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

struct Collision {
    Collider* collider = nullptr;      // the other collider
    GameObject* gameObject = nullptr;  // the other collider's object
    Rigidbody* rigidbody = nullptr;    // the other collider's attached body, or null
    Vec3 point{0.0f};                  // a contact point, world units
    Vec3 relativeVelocity{0.0f};  // the other's velocity minus the receiver's, units/s, just before contact
};

}  // namespace engine
