#pragma once
// TapticController: turns many small vibration requests into few impacts. Requests add power; once a frame,
// after more than `coldown` seconds with power waiting, the power plays one heavy (> 5), medium (> 4) or
// light (> 3) impact and empties. A lone light request (3) never plays on its own.
namespace skycrowd {

enum class TapticPower { Light = 3, Medium = 4, Heavy = 5 };

class TapticController {
public:
    TapticController() = delete;

    /// Subscribes the per-frame step to GameC::OnUpdate and Reset to the controller's OnLevelStart.
    static void Init();
    static void AddTaptic(TapticPower taptic);
    static void AddTaptic(float power);
    /// Unsubscribes and clears the state (a new game session in tests).
    static void ResetForTests();

    static float power() { return tapticPower; }

private:
    static void Update();
    static void Reset(int level);

    static float coldown;
    static float timer;
    static float tapticPower;
};

}  // namespace skycrowd
