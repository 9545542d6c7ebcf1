#pragma once
// Pointer: the primary pointer (first mouse button or first touch) of the current World, as the input
// phase (phase 1 of the frame) left it. Read it from Start, Update, routines and LateUpdate.
// Without a current World or before its PointerSystem exists, nothing is pressed and the position is 0.
#include "engine/core/Math.h"

namespace engine {

class Pointer {
  public:
    /// Pressed in this frame.
    static bool GetDown();
    /// Held down now.
    static bool Held();
    /// Released in this frame.
    static bool GetUp();
    /// Screen pixels, origin at the bottom-left corner, y up.
    static Vec2 position();
};

}  // namespace engine
