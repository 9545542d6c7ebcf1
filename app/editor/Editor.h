#pragma once
// Editor: level design in the running game, without a window of its own (the developer overlay draws it).
//
// It follows the level in play and keeps that level's scene file open as a SceneDocument. Every edit
// changes the live object and the document together, through the components' Reflect (the same visits
// that load, copy and validate them), and is one step of the undo history:
//   - a field set from text (the inspector), a move (a whole drag is one step),
//   - a component added, an object added from a template, an object deleted.
// Deleted and added objects are switched off and on rather than destroyed and rebuilt, so that undo and
// redo give back the very objects (and what the game holds of them).
// Save writes the document to the file; Play from here restarts the level from the document, unsaved.
// After any reload of the level the history starts over (its objects are new ones).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/camera/Ray.h"
#include "engine/content/FieldCopy.h"
#include "engine/content/SceneDocument.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Component;
class Content;
class GameObject;
class Renderer;
class Scene;
class World;
}  // namespace engine

namespace skycrowd::app {

/// The local box a renderer's mesh fills (before the object's transform); false when unknown.
using MeshBounds = std::function<bool(const engine::Renderer&, engine::Vec3& min, engine::Vec3& max)>;

struct EditorFault {
    std::string text;         // as the validator words it
    engine::ObjectId object;  // the object it names, when found in the level
};

class Editor {
  public:
    Editor(engine::World& world, engine::Content& content);
    ~Editor();

    /// Follows the level in play: opens its scene file after each load. Call once a frame.
    void Update();
    /// True while a level's scene file is open for editing.
    bool ready() const { return scene_ != nullptr; }
    engine::Scene* scene() const { return scene_; }
    const engine::SceneDocument& document() const { return doc_; }
    const std::string& status() const { return status_; }

    /// Renderers count by the box their mesh fills; without a measure a unit box is taken.
    void SetMeshBounds(MeshBounds bounds) { meshBounds_ = std::move(bounds); }

    /// The nearest object of the level's file hit by the ray (colliders and renderer boxes of active
    /// objects; a hit inside a template instance picks the instance); null when the ray hits none.
    engine::GameObject* Pick(const engine::Ray& ray, float* distance = nullptr) const;
    /// The object of the file that an object belongs to (itself, or the template instance around it).
    engine::GameObject* Editable(engine::GameObject& object) const;

    engine::GameObject* selected() const;
    void Select(engine::GameObject* object);

    // Edits: each is one step of undo; false with `error` (and nothing changed) when refused.
    /// `continuing`: the same field is still being dragged, so the edit joins the previous step.
    /// Fields the component derives from the edited one (a formation's points) are written too.
    bool SetField(engine::Component& component, const std::string& field, const std::string& text,
                  std::string& error, bool continuing = false);
    bool Move(engine::GameObject& object, engine::Vec3 localPosition, std::string& error);
    /// "position", "rotation" (Euler degrees) or "scale", local.
    bool SetTransform(engine::GameObject& object, const std::string& key, engine::Vec3 value,
                      std::string& error);
    bool SetActive(engine::GameObject& object, bool active, std::string& error);
    engine::Component* AddComponent(engine::GameObject& object, const std::string& type, std::string& error);
    engine::GameObject* AddFromTemplate(const std::string& templatePath, engine::Vec3 position,
                                        std::string& error);
    bool Delete(engine::GameObject& object, std::string& error);

    /// Dragging: on the plane through the object facing `viewDirection`, or along one world axis
    /// (0 = x, 1 = y, 2 = z; -1 for the plane). `snap` > 0 rounds the position to that step.
    bool BeginDrag(engine::GameObject& object, const engine::Ray& ray, engine::Vec3 viewDirection);
    void DragTo(const engine::Ray& ray, int axis, float snap);
    /// Ends the drag as one step (nothing when it did not move); false with `error` when refused.
    bool EndDrag(std::string& error);
    bool dragging() const { return drag_.active; }

    bool Undo();
    bool Redo();
    std::size_t undoCount() const { return undo_.size(); }
    std::size_t redoCount() const { return redo_.size(); }
    /// Labels of the steps, oldest first.
    std::vector<std::string> History() const;

    /// The open scene's faults, checked again after every edit.
    const std::vector<EditorFault>& faults() const { return faults_; }
    /// True when the document differs from the file.
    bool dirty() const;

    bool Save(std::string& error);
    /// Restarts the level at once from the edited document, without saving.
    void PlayFromHere();
    /// Presses the level's start (the run begins as the player's tap would begin it).
    void StartRun();

  private:
    struct Step {
        std::string label;
        std::string key;                    // what a continuing edit must match to join the step
        engine::OrderedJson before, after;  // the document
        std::function<void()> undo, redo;   // the live objects
    };
    void Commit(Step step);
    void Revalidate();
    engine::GameObject* FindByPath(const std::string& path) const;
    void Open(engine::Scene& scene);

    engine::World& world_;
    engine::Content& content_;
    engine::Scene* scene_ = nullptr;
    engine::ObjectId firstRoot_;  // tells a reloaded level from the one open
    engine::SceneDocument doc_;
    std::string savedText_;
    std::string status_;
    engine::Ref<engine::GameObject> selected_;
    std::vector<Step> undo_, redo_;
    std::vector<EditorFault> faults_;
    MeshBounds meshBounds_;
    std::optional<engine::OrderedJson> unsaved_;  // the document the level was last restarted from
    struct Drag {
        bool active = false;
        engine::Ref<engine::GameObject> object;
        engine::Vec3 startLocal{0.0f}, startWorld{0.0f}, grab{0.0f}, normal{0.0f, 0.0f, 1.0f};
    } drag_;
};

/// Where a ray meets the plane through `point` with normal `normal`; false when parallel or behind.
bool RayPlane(const engine::Ray& ray, engine::Vec3 point, engine::Vec3 normal, engine::Vec3& hit);
/// The point of the line through `point` along `axis` (unit) nearest to the ray.
engine::Vec3 RayAxis(const engine::Ray& ray, engine::Vec3 point, engine::Vec3 axis);

}  // namespace skycrowd::app
