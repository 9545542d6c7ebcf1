#pragma once
// The editor's part of the developer overlay (ImGui): the "Editor" window (save, play from here, start,
// undo/redo, add and delete, the live fault list, the history), the selected object's outline, trigger
// volumes and formation markers drawn over the 3D view, and the mouse and keys of picking and moving.
// Keys and mouse: docs/editing.md.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

union SDL_Event;

namespace engine {
class Content;
class GameObject;
class Renderer;
class World;
}  // namespace engine

namespace skycrowd::app {

class ContentWatch;
class Editor;

class EditorPanel {
  public:
    EditorPanel();
    ~EditorPanel();

    /// Follows the world's content (made on the first frame that has one).
    void Frame(engine::World& world);
    /// Mouse in the 3D view and editing keys; true when the event was the editor's. `imguiWantsMouse` /
    /// `imguiWantsKeyboard`: the overlay's windows take it first.
    bool ProcessEvent(const SDL_Event& e, bool imguiWantsMouse, bool imguiWantsKeyboard);
    /// The windows and the marks over the 3D view (inside an ImGui frame).
    void Draw();
    /// Reports of --watch shown on screen (may be null).
    void SetWatch(ContentWatch* watch) { watch_ = watch; }
    bool watching() const { return watch_ != nullptr; }
    /// Draws the watch's faults even while the overlay is hidden.
    void DrawWatchOnly();
    bool watchRefused() const;

    Editor* editor() const { return editor_.get(); }
    /// The object shown in the inspector; the editor's selection and the inspector's stay one.
    engine::GameObject* selected() const;
    void Select(engine::GameObject* object);
    bool editMode() const { return editMode_; }
    /// The game is held still (the window does not step the world) while a designer looks and moves.
    bool paused() const { return paused_; }
    void SetEditMode(bool on) { editMode_ = on; }

  private:
    void Save();
    void DrawMarks();
    void DrawWatch();
    engine::World* world_ = nullptr;
    std::unique_ptr<Editor> editor_;
    std::function<bool(const engine::Renderer&, engine::Vec3&, engine::Vec3&)> meshBounds_;
    ContentWatch* watch_ = nullptr;
    bool editMode_ = false;
    bool snap_ = false;
    bool paused_ = false;
    float snapStep_ = 0.5f;
    int templateIndex_ = 0;
    int componentIndex_ = 0;
    std::vector<std::string> templates_;
    std::vector<std::string> componentTypes_;
    std::string message_;
    bool pressed_ = false;  // the left button went down in the 3D view
};

}  // namespace skycrowd::app
