#pragma once
// IDieble: everything that can die (units, enemies).
namespace skycrowd {

class IDieble {
  public:
    virtual ~IDieble() = default;

    virtual void Die() = 0;
};

}  // namespace skycrowd
