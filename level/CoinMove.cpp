#include "level/CoinMove.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/Renderer.h"
#include "engine/camera/Camera.h"
#include "engine/content/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/physics/Collider.h"
#include "engine/scene/ValidationReport.h"
#include "engine/scene/World.h"

namespace skycrowd {
namespace {

float DistanceSquared(engine::Vec3 a, engine::Vec3 b) {
    const engine::Vec3 d = a - b;
    return glm::dot(d, d);
}

}  // namespace

engine::Callback<> CoinMove::OnArrived;

int CoinMove::InFlight(engine::World& world) {
    int n = 0;
    world.ForEachObject([&n](engine::GameObject& go) {
        // A coin whose destruction waits for the end of the frame has arrived already.
        if (auto* coin = go.GetComponent<CoinMove>();
            coin && coin->isActiveAndEnabled() && !go.destroyRequested())
            ++n;
    });
    return n;
}

void CoinMove::Reflect(engine::Fields& f) {
    f.Field("_distance", _distance);
    f.Field("_arrivalDistance", _arrivalDistance);
    f.Field("_moveSpeed", _moveSpeed);
    f.Limit("_moveSpeed", _moveSpeed, {0.1, 10000.0, " units/s", "; the coin would never arrive"});
    f.Field("_targetTag", _targetTag);
}

void CoinMove::Awake() {
    _targetTransform = world().FindWithTag(_targetTag);
    _renderer = gameObject().GetComponent<engine::Renderer>();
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
    _targetInCamera = camera->transform().InverseTransformPoint(_targetPosition);
    _inCamera = true;
}

engine::Vec3 CoinMove::targetPosition() const {
    const engine::Camera* camera = engine::Camera::main();
    return _inCamera && camera ? camera->transform().TransformPoint(_targetInCamera) : _targetPosition;
}

void CoinMove::LateUpdate() {
    Fly();
    Spin();
}

void CoinMove::Spin() {
    if (!world().drawn()) return;
    engine::Renderer* renderer = _renderer.get();
    if (!renderer) return;
    // The phase by position keeps a row of coins from turning in step.
    const float angle = float(world().time()) * 3.0f + transform().position().z * 0.35f;
    renderer->SetLocal(glm::rotate(engine::Mat4(1.0f), angle, engine::Vec3(0, 1, 0)));
}

void CoinMove::Fly() {
    engine::GameObject* target = _targetTransform.get();
    if (!target) return;
    engine::Transform& t = transform();
    const float dt = engine::Time::deltaTime();
    // The coin rides in the camera's frame, so a camera that moves on carries its path along; where the
    // camera stands still this is the same flight as in the world.
    const engine::Camera* camera = engine::Camera::main();
    const bool inCamera = _inCamera && camera;
    if (inCamera && !_riding) {
        _coinInCamera = camera->transform().InverseTransformPoint(t.position());
        _riding = true;
        _startDepth = _coinInCamera.z;
        _startScale = t.localScale();
    }
    engine::Vec3 p = inCamera ? camera->transform().TransformPoint(_coinInCamera) : t.position();
    if (DistanceSquared(p, target->transform().position()) < _distance * _distance)
        p = p + (target->transform().position() - p) * engine::Clamp01(dt * _moveSpeed);
    engine::Vec3 q = inCamera ? camera->transform().InverseTransformPoint(p) : p;
    const engine::Vec3 goal = inCamera ? _targetInCamera : _targetPosition;
    q = q + (goal - q) * engine::Clamp01(dt * 5.0f);
    _coinInCamera = q;
    t.SetPosition(inCamera ? camera->transform().TransformPoint(q) : q);
    // Nearer the camera, smaller: the coin keeps the size it showed where it was earned, and lands on the
    // counter's icon rather than covering the counter.
    if (inCamera && _startDepth > goal.z && q.z > 0)
        t.SetLocalScale(_startScale * std::clamp(q.z / _startDepth, goal.z / _startDepth, 1.0f));
    if (DistanceSquared(q, goal) < _arrivalDistance * _arrivalDistance) {
        engine::Trace::Emit("CoinArrived");
        gameObject().SetActive(false);
        if (!OnArrived.Empty()) OnArrived.Raise();
    }
}

void CoinMove::Validate(engine::ValidationReport& r) const {
    if (!(_arrivalDistance > 0))
        r.Fault(*this, "_arrivalDistance",
                engine::ValidationReport::Number(_arrivalDistance) +
                    " is not above 0; the coin would never arrive");
}

void CoinMove::OnTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().CompareTag(_targetTag)) return;
    // Once: a coin that arrived at the counter point in the same frame is inactive already.
    const bool flying = gameObject().activeSelf();
    if (flying) engine::Trace::Emit("CoinArrived");
    world().Destroy(&gameObject());
    if (flying && !OnArrived.Empty()) OnArrived.Raise();
}

}  // namespace skycrowd
