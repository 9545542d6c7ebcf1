#pragma once
// HapticsDevice: light, medium and heavy impacts behind one global on/off switch (the player's vibration
// setting). Subclasses make the device vibrate; RecordingHaptics keeps a list for headless runs and tests.
// Main thread only.
#include <vector>

namespace engine {

enum class HapticImpact { Light, Medium, Heavy };

/// "light", "medium" or "heavy".
const char* HapticImpactName(HapticImpact impact);

class HapticsDevice {
  public:
    HapticsDevice() = default;
    /// Unregisters itself from Platform.
    virtual ~HapticsDevice();
    HapticsDevice(const HapticsDevice&) = delete;
    HapticsDevice& operator=(const HapticsDevice&) = delete;

    /// While switched off: does nothing. Otherwise calls PlayImpact and emits trace "Haptic" with arg
    /// "light", "medium" or "heavy".
    void Play(HapticImpact impact);

    /// The global switch; on from construction. Switching off does not stop an impact already playing.
    void SetEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

  protected:
    /// Makes the device vibrate; called only while enabled. Must not throw.
    virtual void PlayImpact(HapticImpact impact) = 0;

  private:
    bool enabled_ = true;
};

/// Records every impact played (after the switch), oldest first.
class RecordingHaptics : public HapticsDevice {
  public:
    /// The impacts played, oldest first; the first kRecordLimit are kept (a long headless run does not grow
    /// without bound), `playedCount()` counts them all.
    static constexpr std::size_t kRecordLimit = 10000;
    // Impacts come in flight (every gate and hit): the record's room is made up front.
    RecordingHaptics() { played_.reserve(kRecordLimit); }
    const std::vector<HapticImpact>& played() const { return played_; }
    std::size_t playedCount() const { return count_; }
    void Clear() {
        played_.clear();
        count_ = 0;
    }

  protected:
    void PlayImpact(HapticImpact impact) override {
        ++count_;
        if (played_.size() < kRecordLimit) played_.push_back(impact);
    }

  private:
    std::vector<HapticImpact> played_;
    std::size_t count_ = 0;
};

}  // namespace engine
