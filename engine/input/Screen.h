#pragma once
// Screen: the size of the drawable area, set by the window app when the window opens or resizes.
// Headless runs keep the default portrait 540 × 960.

namespace engine {

class Screen {
  public:
    /// Pixels, >= 1.
    static int width();
    static int height();
    /// Sizes below 1 pixel are raised to 1, so that aspect ratios and screen conversions stay finite.
    static void SetSize(int width, int height);

    /// Physical pixels per logical pixel (1 on a plain desktop display), > 0.
    static float dpiScale();
    static void SetDpiScale(float scale);
};

}  // namespace engine
