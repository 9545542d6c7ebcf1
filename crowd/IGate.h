#pragma once
// IGate: a gate volume (TriggerType::Gate) as the unit that enters it sees it: open until collected or
// passed, multiplying the crowd once.
namespace skycrowd {

class IGate {
  public:
    virtual ~IGate() = default;

    virtual bool Open() const = 0;
    virtual int Multiplier() const = 0;
    virtual void Collect() = 0;
};

}  // namespace skycrowd
