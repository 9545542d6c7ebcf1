#pragma once
// Camera: how the world is seen, and the conversions between screen pixels and world points.
//
// The camera looks along its object's forward axis (+z), with the object's up (+y) as up and its
// right (+x) to the right of the screen; the object's scale is ignored. Screen points are pixels with
// the origin at the bottom-left corner and y up, over the whole screen (pixelWidth × pixelHeight).
// Depth is the distance from the camera along its forward axis, in world units.
#include "engine/camera/Ray.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Camera : public Component {
  public:
    ENGINE_COMPONENT(Camera)

    /// Vertical field of view, degrees, in (0, 180); perspective only.
    float fieldOfView = 60.0f;
    bool orthographic = false;
    /// Half the view's height in world units, > 0; orthographic only.
    float orthographicSize = 5.0f;
    /// Distances from the camera along its forward axis, world units; 0 < near < far.
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;

    /// Width / height: the screen's, unless SetAspect fixed it.
    float aspect() const;
    /// Fixes the aspect (> 0) until ResetAspect.
    void SetAspect(float widthOverHeight);
    void ResetAspect();

    /// The camera draws to the whole screen: Screen::width() and height().
    int pixelWidth() const;
    int pixelHeight() const;

    /// `screen`: x, y in pixels; z = depth in front of the camera (world units). Returns the world point.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    /// Returns x, y in pixels and z = depth in front of the camera (negative behind it).
    Vec3 WorldToScreenPoint(Vec3 world) const;
    /// The ray from the near plane through a screen point (pixels): from the camera's position outwards
    /// for a perspective camera, along the forward axis for an orthographic one.
    Ray ScreenPointToRay(Vec2 screen) const;

    /// OpenGL conventions: the view matrix maps world points to an eye space that looks down −z (so it
    /// mirrors the world's z); the projection maps that eye space to clip space with depth in [−1, 1].
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;

    /// The first enabled camera on an active object tagged "MainCamera" in the current world, in the order
    /// the cameras were enabled; null when there is none.
    static Camera* main();

    void Reflect(Fields& fields) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    // Half the view's width and height at `depth` in front of the camera.
    Vec2 HalfExtent(float depth) const;

    float aspectOverride_ = 0.0f;  // 0: follow the screen
};

}  // namespace engine
