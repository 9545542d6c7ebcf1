#pragma once
// MiniSceneHelper: shows and hides a small auxiliary scene and moves the main camera to one of its anchors,
// at once or in a timed glide. Its operations are invoked by scene bindings.
//
// The object hides itself on its first frame. A glide is a routine on this component, so it advances only
// while the object is active: StopScene during a glide leaves the camera where it is and its callback is
// never invoked. A new glide does not stop a running one; both write the camera's pose until each ends.
#include <functional>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace skycrowd {

class MiniSceneHelper : public engine::Component {
  public:
    ENGINE_COMPONENT(MiniSceneHelper)

    /// Camera anchors, indexed from 0.
    std::vector<engine::Ref<engine::GameObject>> CameraPositions;

    void StartScene();
    void StopScene();
    /// Makes the main camera a child of CameraPositions[position], keeping its world pose; then with
    /// `time` > 0 (seconds) glides it to the anchor's origin and orientation and calls `callback` after the
    /// last step, otherwise snaps it there and calls `callback` in this call. A position outside the
    /// anchors, an empty anchor or no main camera: an error in the log, nothing moves, no callback.
    /// With the object inactive the camera is re-parented but the glide is refused (no callback).
    void SetCamera(int position, float time, std::function<void()> callback = {});
    /// The glide; `tr` is not used.
    engine::Routine SetCameraCor(engine::Ref<engine::GameObject> tr, float time,
                                 std::function<void()> callback);

    void Reflect(engine::Fields& f) override;
    void Start() override;
};

}  // namespace skycrowd
