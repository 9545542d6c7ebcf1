/*
 * Edits the loaded level in place and keeps the live objects and the scene document in step.
 * Update watches for a new or reloaded level and opens its document; until that succeeds scene_ is
 * null and picking, field edits and saving refuse to work. An edit copies the document, changes
 * both the live object and the document, and goes through Commit, which stores the undo step and
 * validates again. The step's functions restore only live objects, while the document is put back
 * whole from the copies in the step. Dragging moves just the live object until EndDrag turns the
 * whole drag into one move.
 */
#include "app/editor/Editor.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "app/Validate.h"
#include "app/editor/EditHooks.h"
#include "app/editor/FieldText.h"
#include "app/editor/Resave.h"
#include "engine/anim/Renderer.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/content/Instantiate.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/ui/UiSystem.h"
#include "game/EventManager.h"
#include "game/GameC.h"

namespace skycrowd::app {

using engine::GameObject;
using engine::Vec3;

namespace {

// Slab test of a ray against a box in the object's local space; the distance stays in world units
// because the local ray is the world ray mapped by the inverse of an affine transform.
bool HitLocalBox(const engine::Transform& t, const engine::Ray& ray, Vec3 min, Vec3 max, float& distance) {
    const engine::Mat4 inverse = glm::inverse(t.localToWorld());
    const Vec3 o = Vec3(inverse * glm::vec4(ray.origin, 1.0f));
    // The direction is not normalised, which is what keeps the distance in world units. For an
    // object at the origin scaled by 2, a ray from z = -10 along +z becomes o = -5, d = 0.5; the
    // face at -0.5 gives (-0.5 + 5) / 0.5 = 9, the distance to the world face at z = -1.
    const Vec3 d = Vec3(inverse * glm::vec4(ray.direction, 0.0f));
    // Starting near at 0 rejects a box wholly behind the origin, since far goes negative, and
    // gives distance 0 when the ray starts inside the box.
    float near = 0.0f, far = std::numeric_limits<float>::max();
    for (int k = 0; k < 3; ++k) {
        // A ray parallel to this pair of faces never crosses them: it can hit only if it starts
        // between them, and dividing by d would give infinity or NaN.
        if (std::fabs(d[k]) < 1e-12f) {
            if (o[k] < min[k] || o[k] > max[k]) return false;
            continue;
        }
        float a = (min[k] - o[k]) / d[k], b = (max[k] - o[k]) / d[k];
        // With a negative direction the ray meets the max face first.
        if (a > b) std::swap(a, b);
        near = std::max(near, a);
        far = std::min(far, b);
        if (near > far) return false;
    }
    distance = near;
    return true;
}

// The volumes that count for picking: every collider, and the box of every renderer's mesh. `trigger`
// tells the volumes of trigger colliders, which are invisible and often wide (a fight zone, a take-off
// line): they are picked only where the ray meets nothing solid or drawn.
template <class F>
void ForEachVolume(const GameObject& go, const MeshBounds& meshBounds, F visit) {
    for (const auto& c : go.components()) {
        if (c->destroyRequested() || !c->enabled()) continue;
        if (auto* box = dynamic_cast<const engine::BoxCollider*>(c.get())) {
            visit(box->center - box->size * 0.5f, box->center + box->size * 0.5f, box->isTrigger);
        } else if (auto* sphere = dynamic_cast<const engine::SphereCollider*>(c.get())) {
            // A sphere is tested as its enclosing cube, so a ray just past the round edge can
            // still pick it.
            visit(sphere->center - Vec3(sphere->radius), sphere->center + Vec3(sphere->radius),
                  sphere->isTrigger);
        } else if (auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(c.get())) {
            // The cube covers the capsule whichever way it points: radius 0.5 and height 2 give r
            // = 1, a cube of side 2.
            const float r = std::max(capsule->radius.get(), capsule->height * 0.5f);
            visit(capsule->center - Vec3(r), capsule->center + Vec3(r), capsule->isTrigger);
        } else if (auto* renderer = dynamic_cast<const engine::Renderer*>(c.get())) {
            Vec3 min(-0.5f), max(0.5f);
            // Without a bounds function the renderer counts as a unit cube; when the function
            // returns false the renderer cannot be picked.
            if (!meshBounds || meshBounds(*renderer, min, max)) visit(min, max, false);
        }
    }
}

}  // namespace

bool RayPlane(const engine::Ray& ray, Vec3 point, Vec3 normal, Vec3& hit) {
    const float denom = glm::dot(ray.direction, normal);
    // The ray runs along the plane, so there is no single crossing point and the division would
    // blow up.
    if (std::fabs(denom) < 1e-6f) return false;
    const float t = glm::dot(point - ray.origin, normal) / denom;
    // The plane lies behind the ray's origin; hit is left unchanged, as in the parallel case.
    if (t < 0) return false;
    hit = ray.GetPoint(t);
    return true;
}

Vec3 RayAxis(const engine::Ray& ray, Vec3 point, Vec3 axis) {
    // Closest points of two lines: the axis parameter s of the point nearest the ray.
    const Vec3 w = point - ray.origin;
    // The formula needs axis and ray.direction to be unit length, which is why 1 - b * b can stand
    // as the denominator. For the x axis through the origin and a ray from (3, 0, -10) along +z: b
    // = 0, d = -3, e = 10, so s = 3 and the result is (3, 0, 0).
    const float b = glm::dot(axis, ray.direction), d = glm::dot(axis, w), e = glm::dot(ray.direction, w);
    const float denom = 1.0f - b * b;
    if (std::fabs(denom) < 1e-6f) return point;  // looking along the axis: no way to tell
    const float s = (b * e - d) / denom;
    return point + axis * s;
}

Editor::Editor(engine::World& world, engine::Content& content) : world_(world), content_(content) {}
Editor::~Editor() = default;

void Editor::Update() {
    engine::Scene* level = world_.scenes().GetSceneAt(1);
    if (!level || level->rootObjects().empty() || level->path().empty()) {
        scene_ = nullptr;
        return;
    }
    const engine::ObjectId first = level->rootObjects().front()->id();
    // The scene pointer alone does not show a reload, so the id of the first root is compared too.
    // Undoable edits switch objects off instead of destroying them, so they do not trigger a
    // reopen.
    if (level == scene_ && first == firstRoot_ && engine::Object::Find(first)) return;
    Open(*level);
}

void Editor::Open(engine::Scene& scene) {
    // Cleared first, so an early return below leaves the editor closed. The history goes as well,
    // because its steps refer to the objects and document of the level before the reload.
    scene_ = nullptr;
    undo_.clear();
    redo_.clear();
    drag_ = {};
    const std::string& path = scene.path();
    const auto* origins = content_.Origins(path);
    if (!origins) {
        status_ = path + ": not loaded from its file";
        return;
    }
    // Read from disk even when the unsaved document is opened below, so that dirty() compares
    // against the file and reports the edits as unsaved.
    savedText_ = ReadText(content_.dir() + "/" + path);
    // Both must hold: without the override the level was built from its file, and the kept
    // document would not match its objects. unsaved_ stays set, so another reload under the same
    // override opens it again.
    if (unsaved_ && content_.HasSceneOverride(path)) {
        // The level was restarted from the edited document: keep editing that, unsaved.
        doc_.Open(content_, path, *unsaved_, *origins);
    } else {
        unsaved_.reset();
        std::string error;
        if (!doc_.Open(content_, path, *origins, error)) {
            status_ = error;
            return;
        }
    }
    scene_ = &scene;
    firstRoot_ = scene.rootObjects().front()->id();
    status_ = "editing " + path;
    Revalidate();
}

GameObject* Editor::Editable(GameObject& object) const {
    return doc_.EntryObject(object);
}

GameObject* Editor::Pick(const engine::Ray& ray, float* distance) const {
    if (!scene_) return nullptr;
    // The nearest hit is kept separately for the two kinds, because which one counts is known only
    // after the whole level has been walked.
    GameObject* best[2] = {nullptr, nullptr};  // solid or drawn; trigger only
    float bestDistance[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    std::vector<GameObject*> stack(scene_->rootObjects().begin(), scene_->rootObjects().end());
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        // An inactive object is skipped together with its children, which cannot be active in the
        // hierarchy either.
        if (go->destroyRequested() || !go->activeInHierarchy()) continue;
        for (const engine::Transform* c : go->transform().children()) stack.push_back(&c->gameObject());
        ForEachVolume(*go, meshBounds_, [&](Vec3 min, Vec3 max, bool trigger) {
            float d = 0;
            const int k = trigger ? 1 : 0;
            if (!HitLocalBox(go->transform(), ray, min, max, d) || d >= bestDistance[k]) return;
            // Objects the game made while playing (units, effects) are not in the file: not pickable.
            if (GameObject* owner = doc_.EntryObject(*go)) {
                best[k] = owner;
                bestDistance[k] = d;
            }
        });
    }
    // Something solid or drawn wins even from farther away: with a trigger at 2 and a wall at 9,
    // the wall is picked. With no hit at all the result is null and distance is not written.
    const int k = best[0] ? 0 : 1;
    if (best[k] && distance) *distance = bestDistance[k];
    return best[k];
}

GameObject* Editor::selected() const {
    return selected_.get();
}
void Editor::Select(GameObject* object) {
    selected_ = object;
}

// The document must already hold the edit, since step.after is copied from it here; callers copy
// step.before ahead of writing. A new edit drops the steps that could have been redone.
void Editor::Commit(Step step) {
    step.after = doc_.document();
    undo_.push_back(std::move(step));
    redo_.clear();
    Revalidate();
}

bool Editor::SetField(engine::Component& component, const std::string& field, const std::string& text,
                      std::string& error, bool continuing) {
    if (!scene_ || !doc_.Contains(component.gameObject())) {
        error = "'" + component.gameObject().name() + "' is not an object of the open scene file";
        return false;
    }
    // The state before the edit is taken three ways: field values to play back into the component,
    // JSON to see which fields changed, and the whole document for the undo step.
    std::vector<engine::FieldValue> before, after;
    engine::CaptureFields capture(before);
    component.Reflect(capture);
    const nlohmann::json jsonBefore = doc_.FieldsJson(component);
    const engine::OrderedJson docBefore = doc_.document();
    if (!ApplyFieldText(component, field, text, error)) return false;
    // Runs before the fields are read again, so values corrected by the rules reach both the
    // document and the redo state.
    AfterEdit(component);
    // Puts the component and the document back together; a write that fails halfway through the
    // loop would otherwise leave some fields in the document and others not.
    const auto restore = [&] {
        const engine::IdRemap none;
        engine::ApplyFields playback(before, none);
        component.Reflect(playback);
        AfterEdit(component);
        doc_.SetDocument(docBefore);
    };
    // The document names fields by their top-level name (a record's field rewrites the whole record);
    // every field the edit changed is written, the edited one always.
    const nlohmann::json jsonAfter = doc_.FieldsJson(component);
    // Cuts at the first dot or bracket: "points[2].x" gives "points", and a plain name stays
    // whole.
    const std::string key = field.substr(0, field.find_first_of(".["));
    for (auto& [k, v] : jsonAfter.items()) {
        // The edited field is written even when its value did not change; other fields only if the
        // edit or the rules altered them.
        if (k != key && jsonBefore.contains(k) && jsonBefore[k] == v) continue;
        if (!doc_.WriteField(component, k, error)) {
            restore();
            return false;
        }
    }
    engine::CaptureFields captureAfter(after);
    component.Reflect(captureAfter);
    // The step can outlive the component, so it holds a Ref, and playing it back does nothing once
    // the component is gone.
    engine::Ref<engine::Component> ref(&component);
    const auto apply = [ref](const std::vector<engine::FieldValue>& values) {
        if (engine::Component* c = ref.get()) {
            const engine::IdRemap none;  // references stay as they were captured
            engine::ApplyFields playback(values, none);
            c->Reflect(playback);
            AfterEdit(*c);
        }
    };
    const std::string stepKey = std::to_string(component.id().index) + ":" + field;
    // Merges a run of changes to one field into a single step: the first undo and before are kept,
    // while redo and after are replaced. Dragging a value from 1 through 2 and 3 to 4 is undone in
    // one go to 1. After an undo the top step is a different, earlier edit, so merging also needs
    // an empty redo list.
    if (continuing && !undo_.empty() && undo_.back().key == stepKey && redo_.empty()) {
        Step& last = undo_.back();
        last.label = component.TypeName() + std::string(".") + field + " = " + text;
        last.redo = [apply, after] { apply(after); };
        last.after = doc_.document();
        Revalidate();
        return true;
    }
    Step step{component.TypeName() + std::string(".") + field + " = " + text, stepKey, docBefore, {}, {}, {}};
    step.undo = [apply, before] { apply(before); };
    step.redo = [apply, after] { apply(after); };
    Commit(std::move(step));
    return true;
}

bool Editor::Move(GameObject& object, Vec3 localPosition, std::string& error) {
    return SetTransform(object, "position", localPosition, error);
}

bool Editor::SetTransform(GameObject& object, const std::string& key, Vec3 value, std::string& error) {
    if (key != "position" && key != "rotation" && key != "scale") {
        error = "no transform value '" + key + "'";
        return false;
    }
    // Millimetres, as the level generator writes positions: a drag's rounding noise (1.0000002) would
    // otherwise change the lines of the axes it did not move.
    if (key == "position") value = glm::round(value * 1000.0f) / 1000.0f;
    engine::Transform& t = object.transform();
    struct Pose {
        Vec3 position, scale;
        engine::Quat rotation;
    };
    const auto read = [](const engine::Transform& tr) {
        return Pose{tr.localPosition(), tr.localScale(), tr.localRotation()};
    };
    const auto write = [](engine::Transform& tr, const Pose& p) {
        tr.SetLocalPosition(p.position);
        tr.SetLocalRotation(p.rotation);
        tr.SetLocalScale(p.scale);
    };
    // All three parts are captured, whichever one is edited, so undo restores the exact quaternion
    // instead of going through Euler angles.
    const Pose from = read(t);
    if (key == "position")
        t.SetLocalPosition(value);
    else if (key == "rotation")
        t.SetLocalEulerAngles(value);
    else
        t.SetLocalScale(value);
    const Pose to = read(t);
    // The document is copied before WriteTransform changes it. The empty step key keeps this step
    // from being merged with a later field edit.
    Step step{key == "position" ? "move " + object.name() : key + " of " + object.name(),
              {},
              doc_.document(),
              {},
              {},
              {}};
    // WriteTransform is given only the object and the key, so the live transform has to hold the
    // new value by now; on failure the old pose is put back.
    if (!doc_.WriteTransform(object, key, error)) {
        write(t, from);
        return false;
    }
    engine::Ref<GameObject> ref(&object);
    step.undo = [ref, from, write] {
        if (GameObject* g = ref.get()) write(g->transform(), from);
    };
    step.redo = [ref, to, write] {
        if (GameObject* g = ref.get()) write(g->transform(), to);
    };
    Commit(std::move(step));
    return true;
}

bool Editor::SetActive(GameObject& object, bool active, std::string& error) {
    const bool was = object.activeSelf();
    object.SetActive(active);
    Step step{
        std::string(active ? "switch on " : "switch off ") + object.name(), {}, doc_.document(), {}, {}, {}};
    // As with transforms, the object is switched first and the document written from it, and a
    // failure switches it back.
    if (!doc_.WriteActive(object, error)) {
        object.SetActive(was);
        return false;
    }
    engine::Ref<GameObject> ref(&object);
    step.undo = [ref, was] {
        if (GameObject* g = ref.get()) g->SetActive(was);
    };
    step.redo = [ref, active] {
        if (GameObject* g = ref.get()) g->SetActive(active);
    };
    Commit(std::move(step));
    return true;
}

engine::Component* Editor::AddComponent(GameObject& object, const std::string& type, std::string& error) {
    // Created before anything is changed, so an unknown type leaves the document and the object as
    // they were.
    std::unique_ptr<engine::Component> made = engine::ComponentRegistry::Get().Create(type);
    if (!made) {
        error = "unknown component type '" + type + "'";
        return nullptr;
    }
    Step step{"add " + type + " to " + object.name(), {}, doc_.document(), {}, {}, {}};
    // The document goes first: if it refuses, the new component is discarded without ever having
    // been on the object.
    if (!doc_.AddComponent(object, type, error)) return nullptr;
    engine::Component* added = object.AddComponent(std::move(made));
    engine::Ref<engine::Component> ref(added);
    // Undone by switching it off: a component cannot be taken off and put back as the same one.
    step.undo = [ref] {
        if (engine::Component* c = ref.get()) c->SetEnabled(false);
    };
    step.redo = [ref] {
        if (engine::Component* c = ref.get()) c->SetEnabled(true);
    };
    Commit(std::move(step));
    return added;
}

GameObject* Editor::AddFromTemplate(const std::string& templatePath, Vec3 position, std::string& error) {
    if (!scene_) {
        error = "no level is open";
        return nullptr;
    }
    GameObject* prototype = content_.Prefab(world_, templatePath, &error);
    if (!prototype) return nullptr;
    position = glm::round(position * 1000.0f) / 1000.0f;  // millimetres, as moves are written
    engine::Scene* active = world_.scenes().GetActiveScene();
    // The active scene is switched just for the Instantiate call, so that the copy lands in the
    // edited level, and is put back straight after.
    world_.scenes().SetActiveScene(scene_);
    GameObject* made = engine::Instantiate(*prototype, position, prototype->transform().rotation());
    if (active) world_.scenes().SetActiveScene(active);
    Step step{"add " + templatePath, {}, doc_.document(), {}, {}, {}};
    if (!doc_.AddInstance(*made, templatePath, error)) {
        // Without an entry in the document the copy could not be saved, so it is not left in the
        // level.
        world_.Destroy(made);
        return nullptr;
    }
    engine::Ref<GameObject> ref(made);
    // Switched off, not destroyed, so that redo brings back the same object and the Refs of later
    // steps still find it.
    step.undo = [ref] {
        if (GameObject* g = ref.get()) g->SetActive(false);
    };
    step.redo = [ref] {
        if (GameObject* g = ref.get()) g->SetActive(true);
    };
    Commit(std::move(step));
    selected_ = made;
    return made;
}

bool Editor::Delete(GameObject& object, std::string& error) {
    Step step{"delete " + object.name(), {}, doc_.document(), {}, {}, {}};
    // The document entry goes first; if that fails the live object has not been touched.
    if (!doc_.Remove(object, error)) return false;
    // Remembered because an object that was already off must stay off when the deletion is undone.
    const bool wasActive = object.activeSelf();
    object.SetActive(false);
    engine::Ref<GameObject> ref(&object);
    step.undo = [ref, wasActive] {
        if (GameObject* g = ref.get()) g->SetActive(wasActive);
    };
    step.redo = [ref] {
        if (GameObject* g = ref.get()) g->SetActive(false);
    };
    if (selected_.get() == &object) selected_ = nullptr;
    Commit(std::move(step));
    return true;
}

bool Editor::BeginDrag(GameObject& object, const engine::Ray& ray, Vec3 viewDirection) {
    const Vec3 at = object.transform().position();
    // The drag plane passes through the object and faces the viewer; a zero direction cannot be
    // normalised, so z is used instead.
    const Vec3 normal = glm::length(viewDirection) > 0 ? glm::normalize(viewDirection) : Vec3(0, 0, 1);
    Vec3 hit;
    if (!RayPlane(ray, at, normal, hit)) return false;
    drag_.active = true;
    drag_.object = &object;
    drag_.startLocal = object.transform().localPosition();
    drag_.startWorld = at;
    // The offset from the object's position to the point grabbed. Taking it off again in DragTo
    // keeps the object from jumping to the pointer when the drag starts.
    drag_.grab = hit - at;
    drag_.normal = normal;
    return true;
}

void Editor::DragTo(const engine::Ray& ray, int axis, float snap) {
    GameObject* go = drag_.object.get();
    if (!drag_.active || !go) return;
    Vec3 target = drag_.startWorld;
    // An axis of 0, 1 or 2 drags along that world axis; other values drag freely in the plane.
    // Each call starts from the position at the beginning of the drag, so rounding does not build
    // up over many frames.
    if (axis >= 0 && axis < 3) {
        Vec3 dir(0.0f);
        dir[axis] = 1.0f;
        // The grab point slides along the axis; the object follows it.
        target = RayAxis(ray, drag_.startWorld + drag_.grab, dir) - drag_.grab;
        // Pins the other two coordinates exactly, since adding and subtracting the grab offset can
        // leave rounding noise in them.
        for (int k = 0; k < 3; ++k)
            if (k != axis) target[k] = drag_.startWorld[k];
    } else {
        Vec3 hit;
        if (!RayPlane(ray, drag_.startWorld, drag_.normal, hit)) return;
        target = hit - drag_.grab;
    }
    const engine::Transform* parent = go->transform().parent();
    // The target is in world space but the transform stores a position relative to its parent.
    Vec3 local = parent ? parent->InverseTransformPoint(target) : target;
    // Snapping works on the local position: with a snap of 0.5, 1.3 becomes round(2.6) * 0.5 =
    // 1.5. Along a single axis the other coordinates keep their values off the grid.
    if (snap > 0)
        for (int k = 0; k < 3; ++k)
            if (axis < 0 || k == axis) local[k] = std::round(local[k] / snap) * snap;
    go->transform().SetLocalPosition(local);
}

bool Editor::EndDrag(std::string& error) {
    GameObject* go = drag_.object.get();
    const Vec3 start = drag_.startLocal;
    // Reset before any return, because an active drag blocks Undo and Redo; what is still needed
    // has been copied out above.
    drag_ = {};
    if (!go) return false;
    const Vec3 end = go->transform().localPosition();
    // A drag that ends where it began succeeds without adding a step.
    if (end == start) return true;
    // Put back first so that Move records the start of the drag as the position to undo to. If
    // Move fails, the object also ends up here.
    go->transform().SetLocalPosition(start);
    return Move(*go, end, error);
}

bool Editor::Undo() {
    // Refused during a drag, whose movement is not in the history yet and would overwrite the
    // restored position.
    if (undo_.empty() || drag_.active) return false;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    step.undo();
    // The step's function has restored the live objects only; the document is replaced whole by
    // the copy made before the edit.
    doc_.SetDocument(step.before);
    redo_.push_back(std::move(step));
    Revalidate();
    return true;
}

bool Editor::Redo() {
    if (redo_.empty() || drag_.active) return false;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    step.redo();
    // The copy taken at Commit, or at the last change merged into this step.
    doc_.SetDocument(step.after);
    undo_.push_back(std::move(step));
    Revalidate();
    return true;
}

std::vector<std::string> Editor::History() const {
    std::vector<std::string> out;
    for (const Step& s : undo_) out.push_back(s.label);
    return out;
}

bool Editor::dirty() const {
    // Compares the text, so undoing back to the saved state counts as having nothing to save.
    return scene_ && doc_.Text() != savedText_;
}

void Editor::Revalidate() {
    faults_.clear();
    if (!scene_) return;
    // With exceptions off, a text that does not parse gives a discarded value instead of throwing.
    const nlohmann::json document = nlohmann::json::parse(doc_.Text(), nullptr, false);
    std::vector<std::string> lines;
    // Validation may make another world current, so the one in use is remembered and made current
    // again afterwards.
    engine::World* current = engine::World::Current();
    ValidateDocument(content_, doc_.path(), document, scene_->buildIndex() >= 1, lines);
    if (current) current->MakeCurrent();
    for (std::string& line : lines) {
        EditorFault f{std::move(line), {}};
        // "... object 'Path' (id 'x'): ..." names the entry by its id when it has one, else by its path.
        if (auto at = f.text.find("(id '"); at != std::string::npos) {
            // The marker is 5 characters long, so the id starts at at + 5 and runs to the next
            // quote: "(id 'g12')" gives "g12". The path below is cut out the same way after a
            // marker of 8. A fault whose object is not found is still listed, without a link to
            // it.
            const auto end = f.text.find('\'', at + 5);
            if (GameObject* go = doc_.FindId(f.text.substr(at + 5, end - at - 5))) f.object = go->id();
        } else if (auto obj = f.text.find("object '"); obj != std::string::npos) {
            const auto end = f.text.find('\'', obj + 8);
            if (GameObject* go = FindByPath(f.text.substr(obj + 8, end - obj - 8))) f.object = go->id();
        }
        faults_.push_back(std::move(f));
    }
}

GameObject* Editor::FindByPath(const std::string& path) const {
    if (!scene_) return nullptr;
    const std::string first = path.substr(0, path.find('/'));
    for (GameObject* root : scene_->rootObjects()) {
        // Roots may share a name, so when the rest of the path is not found under one of them the
        // search goes on to the next. "A/B/C" looks for a root "A" and then for "B/C" below it.
        if (root->name() != first || root->destroyRequested()) continue;
        if (first.size() == path.size()) return root;
        if (engine::Transform* t = root->transform().Find(path.substr(first.size() + 1)))
            return &t->gameObject();
    }
    return nullptr;
}

bool Editor::Save(std::string& error) {
    if (!scene_) {
        error = "no level is open";
        return false;
    }
    if (!doc_.Save(error)) return false;
    // Reached only once the file is written. With the override and the kept document gone, the
    // next reload reads the level from its file again.
    savedText_ = doc_.Text();
    content_.SetSceneOverride(doc_.path(), nullptr);
    unsaved_.reset();
    status_ = "saved " + doc_.path();
    return true;
}

void Editor::PlayFromHere() {
    GameC* game = GameC::Instance();
    if (!scene_ || !game) return;
    const std::string text = doc_.Text();
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    // Has to be set before RestartLevel, so that the level is rebuilt from the edits. Open then
    // needs both this override and unsaved_ to carry on with them; the undo history does not
    // survive the reload.
    content_.SetSceneOverride(doc_.path(), &document);
    // The reloaded level is built from the document without its holes: edit on from that.
    unsaved_ = engine::OrderedJson::parse(text);
    game->RestartLevel();
    status_ = "restarted " + doc_.path() + " from the edits (not saved)";
}

void Editor::StartRun() {
    // Goes through the start button when it can be tapped, as a player would; otherwise the start
    // event is raised directly.
    if (!engine::UiSystem::Of(world_).Tap("ButtonStartGame")) EventManager::GameStarted();
}

}  // namespace skycrowd::app
