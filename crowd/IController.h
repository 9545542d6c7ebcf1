#pragma once
// IController: a steering scheme that can be granted or denied control of the crowd root.
namespace skycrowd {

class IController {
  public:
    virtual ~IController() = default;

    /// Whether the scheme may steer now.
    virtual bool CanControl() const = 0;
    virtual void CanControl(bool value) = 0;
};

}  // namespace skycrowd
