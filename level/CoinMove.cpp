/*
 * Moves a coin by easing its position towards a fixed world point, with an extra pull towards a
 * tagged object while that is near. Awake looks up the object and works out the point once, so
 * neither a later camera move nor a moved counter changes the destination. The flight ends in one
 * of two ways, by coming close to the point or by touching the tagged object, and the arrival is
 * traced once.
 */
#include "level/CoinMove.h"

#include <glm/geometric.hpp>

#include "engine/camera/Camera.h"
#include "engine/content/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/physics/Collider.h"
#include "engine/scene/World.h"

namespace skycrowd {
namespace {

float DistanceSquared(engine::Vec3 a, engine::Vec3 b) {
    const engine::Vec3 d = a - b;
    return glm::dot(d, d);
}

}  // namespace

void CoinMove::Reflect(engine::Fields& f) {
    f.Field("_distance", _distance);
    f.Field("_moveSpeed", _moveSpeed);
    f.Field("_targetTag", _targetTag);
}

void CoinMove::Awake() {
    _targetTransform = world().FindWithTag(_targetTag);
    SetUICoordTo3D();
}

void CoinMove::SetUICoordTo3D() {
    _coinUITransform = world().FindWithTag("CoinUI");
    engine::GameObject* counter = _coinUITransform.get();
    engine::Camera* camera = engine::Camera::main();
    if (!counter || !camera) {
        // Level data fault: the coin keeps its last point rather than failing every frame.
        engine::Log::Error(std::string("CoinMove on '") + gameObject().name() +
                           "' needs an object tagged CoinUI and a main camera");
        return;
    }
    _coinPoint = counter->transform().position() + engine::Vec3(0.0f, 0.0f, 5.0f);
    _targetPosition = camera->ScreenToWorldPoint(_coinPoint);
}

void CoinMove::Update() {
    engine::GameObject* target = _targetTransform.get();
    // Without the tagged object the coin stays where it is, as the flight to the counter is
    // skipped too.
    if (!target) return;
    engine::Transform& t = transform();
    const float dt = engine::Time::deltaTime();
    engine::Vec3 p = t.position();
    if (DistanceSquared(p, target->transform().position()) < _distance * _distance)
        p = p + (target->transform().position() - p) * engine::Clamp01(dt * _moveSpeed);
    // Starts from the position the attraction has just changed, so near the target both pulls act
    // in one frame. At 0.02 s this one covers 10% of the way left.
    p = p + (_targetPosition - p) * engine::Clamp01(dt * 5.0f);
    t.SetPosition(p);
    // Arrival means within _distance, not on the point itself. With a radius of 5 and no
    // attraction, a coin 6 units away goes to 5.4, then to 4.86, and is switched off on the second
    // frame.
    if (DistanceSquared(p, _targetPosition) < _distance * _distance) {
        engine::Trace::Emit("CoinArrived");
        gameObject().SetActive(false);
    }
}

void CoinMove::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag(_targetTag)) return;
    // Once: a coin that arrived at the counter point in the same frame is inactive already.
    if (gameObject().activeSelf()) engine::Trace::Emit("CoinArrived");
    // Runs for a coin already switched off as well, so touching the target removes the object in
    // either case.
    world().Destroy(&gameObject());
}

}  // namespace skycrowd
