#pragma once
// IUnitWorth: what a unit made on the merge board is worth in units at the start of the run.
namespace skycrowd {

class IUnitWorth {
  public:
    virtual ~IUnitWorth() = default;

    /// The units this one stands for (1 for an unmerged unit).
    virtual int Worth() const = 0;
};

}  // namespace skycrowd
