#pragma once
// The window app: a host (app/Host.h) for the driver of the run, an SDL2 window with an OpenGL 3.3 core
// context in which the World is stepped with the real frame time and drawn by engine::render::WorldRenderer.
//
// Input: SDL's mouse and touch events go through MapPointer (app/PointerMapping.h): the mouse is pointer
// 0, each finger gets its own id (the first one down is the primary pointer), positions are drawable
// pixels with the origin at the bottom-left. Closing the window, the app
// going to the background or the window losing focus writes a pending save at once.
//
// Screenshots (--screenshot FILE --at SECONDS, repeatable) step the world at the fixed frame time
// 1/--fps so that the same seed and input give the same picture; the run ends after the last one.
// With --headless the window stays hidden and the frames are drawn offscreen.
#include "app/Options.h"

namespace skycrowd::app {

/// Runs the game in a window until it closes; returns the process exit code (2 for bad options or no
/// display, 1 when the game or the renderer cannot start). `moduleLoadMs`, the time the binary took to open
/// this module (app/WindowModule.h), is the first start-up step of --stats.
int RunWindow(const Options& options, double moduleLoadMs = 0);

}  // namespace skycrowd::app
