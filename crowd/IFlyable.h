#pragma once
// IFlyable: everything that can ride a glider (units, enemies, the glider itself).
namespace engine {
class GameObject;
}

namespace skycrowd {

class IFlyable {
  public:
    virtual ~IFlyable() = default;

    /// The glider's scene object; null when the flyer has none. Valid for the current frame only.
    virtual engine::GameObject* Plane() const = 0;
    /// Shows the glider and starts flying.
    virtual void StartFly() = 0;
    /// Hides the glider and stops flying.
    virtual void EndFly() = 0;
};

}  // namespace skycrowd
