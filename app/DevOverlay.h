#pragma once
// DevOverlay: the developer overlays of the window app, drawn with Dear ImGui over the game.
//
// F1 shows and hides them; --dev shows them from the start. Five windows:
// - QA console: frames drawn in the last second, a switch for the game's own in-game tools (the
//   inactive DeveloperTools object of the persistent scene) and a level field with a Load button. Load
//   drives the game's QAConsole the way a tester's taps would (DeveloperTools on, panel open, number
//   typed, load pressed), so the jump and its refusals stay the console's own; its status line is echoed.
// - Log: the lines of engine::Platform's log window (analytics calls), in their colours.
// - Inspector: the loaded scenes' object trees; for the selected object its activity, transform and
//   components with their reflected fields (FieldListing). bool, int, float, string, vector and enum
//   fields are editable; edits of objects of the level's scene file go through the editor (undo, save),
//   others straight back through ApplyFieldText.
// - Editor (app/editor/EditorPanel.h): picking and moving in the 3D view, save, play from here, undo,
//   the live fault list; docs/editing.md.
// - Debug drawing: a switch for each picture of DevDrawingToggles (navigation, physics, gate reach), which
//   the window draws over the game while it is on, with the overlays shown or hidden.
//
// Only the window app makes one, and only for a visible window: headless runs never touch ImGui.
// Main thread only, between the GL context's creation and destruction.
#include <cstdint>
#include <memory>
#include <string>

#include "app/DevDrawing.h"
#include "app/editor/FieldText.h"

union SDL_Event;
struct SDL_Window;

namespace engine {
class Component;
class World;
}  // namespace engine

namespace skycrowd::app {

class ContentWatch;
class EditorPanel;

/// Counts frames until their durations add up to one second, then shows that count and starts over
/// (the game's FPSCounter counts the same way, in game time).
class FrameCounter {
  public:
    /// `dt`: the frame's duration in seconds (negative is taken as 0).
    void Tick(float dt);
    /// Frames in the last full second; 0 until the first second has passed.
    int shown() const { return shown_; }

  private:
    int count_ = 0;
    double t_ = 0;
    int shown_ = 0;
};

class DevOverlay {
  public:
    DevOverlay();
    ~DevOverlay();  ///< Shuts ImGui down when Init succeeded.
    DevOverlay(const DevOverlay&) = delete;
    DevOverlay& operator=(const DevOverlay&) = delete;

    /// Sets up ImGui on the window's GL 3.3 core context. False with `error` when a backend refuses.
    bool Init(SDL_Window* window, void* glContext, std::string& error);

    /// Hands an event to ImGui first (F1 toggles the overlay). True when the overlay keeps it: a mouse,
    /// touch or key event that ImGui wants; the game's pointer must then not get it.
    bool ProcessEvent(const SDL_Event& event);

    bool visible() const { return visible_; }
    void SetVisible(bool on) { visible_ = on; }

    /// Builds this frame's windows (after the world's step); `realDt` is the wall-clock frame time.
    void Frame(engine::World& world, float realDt);
    /// Shows the reports of --watch (faults even while the overlays are hidden).
    void SetWatch(ContentWatch* watch);
    EditorPanel& editor();
    /// The pictures switched on (--dev-draw, then the Debug drawing window).
    DevDrawing& drawing() { return drawing_; }
    const DevDrawing& drawing() const { return drawing_; }

    /// Draws the windows into the bound framebuffer (after the world is drawn, before a screenshot).
    void Render();

  private:
    struct State;
    std::unique_ptr<State> state_;
    FrameCounter frames_;
    DevDrawing drawing_;
    bool ready_ = false;
    bool visible_ = false;
    bool built_ = false;  // Frame built windows that Render has not drawn yet
};

}  // namespace skycrowd::app
