#pragma once
// CameraBrain: puts the main camera where the live virtual camera (VirtualCamera::Live) is.
//
// On the main camera's object, next to its Camera. In LateUpdate, after the live virtual camera has
// computed its pose, the brain copies that pose to its own transform and the field of view to the Camera:
//   - the first live camera it sees is taken at once (a cut);
//   - a change of live camera blends from the pose and field of view the main camera had at the change to
//     the (moving) new pose, eased in and out, over `blendTime` seconds; 0 cuts;
//   - a change during a blend starts a new blend from wherever the camera is;
//   - while no virtual camera is live the main camera stays where it is.
#include "engine/camera/VirtualCamera.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/scene/Component.h"

namespace engine {

class CameraBrain : public Component {
  public:
    ENGINE_COMPONENT(CameraBrain)

    /// Seconds of game time of a blend between live cameras, >= 0; 0 cuts.
    float blendTime = 0.5f;

    /// The virtual camera shown (or being blended to); null before the first one or while none is live.
    VirtualCamera* liveCamera() const { return live_.get(); }
    bool isBlending() const { return blending_; }

    // Late in LateUpdate, so that follow targets moved by other LateUpdates are where they end the frame.
    int ExecutionOrder() const override { return 10000; }

    void Reflect(Fields& fields) override;
    void LateUpdate() override;

  private:
    CameraPose CurrentPose() const;
    void Apply(const CameraPose& pose);

    Ref<VirtualCamera> live_;
    bool hadLive_ = false;
    bool blending_ = false;
    float blendElapsed_ = 0.0f;
    CameraPose blendFrom_;
};

}  // namespace engine
