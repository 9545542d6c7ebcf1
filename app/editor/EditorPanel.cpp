/*
 * Draws the level editor's ImGui window and the marks over the selected object, and turns mouse
 * and keyboard input into calls on one Editor, which carries out the edits. Frame has to run first
 * with a world that has content: it builds the Editor, and until then input is ignored and Draw
 * shows only a placeholder. ProcessEvent converts ImGui points to camera pixels for picking and
 * dragging, and DrawMarks converts back the other way. The shortcuts and the checkboxes share
 * editMode_ and paused_. A refused edit or save leaves its reason in message_, which Draw prints.
 */
#include "app/editor/EditorPanel.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

#include "app/editor/Editor.h"
#include "app/editor/MeshBox.h"
#include "app/editor/Watch.h"
#include "crowd/SexanglePositionCreator.h"
#include "crowd/TriangleGridCreator.h"
#include "engine/anim/Renderer.h"
#include "engine/camera/Camera.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace skycrowd::app {

using engine::GameObject;
using engine::Vec3;

namespace {

// Screen pixels (bottom-left, y up) of the camera and ImGui's points (top-left, y down).
ImVec2 ToPoints(const engine::Camera& cam, Vec3 px) {
    // Points and pixels differ on high-density screens. With 800x600 points over 1600x1200 pixels,
    // pixel (400, 300) becomes point (200, 450): both are halved, then y is taken from the bottom
    // edge. The max keeps a camera of zero size from dividing by zero.
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    return ImVec2(px.x * size.x / float(std::max(1, cam.pixelWidth())),
                  size.y - px.y * size.y / float(std::max(1, cam.pixelHeight())));
}

// The inverse of ToPoints, for building rays from the mouse. With 800x600 points over 1600x1200
// pixels, point (200, 450) gives pixel (400, 300).
engine::Vec2 ToPixels(const engine::Camera& cam, float x, float y) {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    return {x * float(cam.pixelWidth()) / std::max(1.0f, size.x),
            (size.y - y) * float(cam.pixelHeight()) / std::max(1.0f, size.y)};
}

// Projects the eight corners of a local box and joins them, so the outline turns and scales with
// the object. One corner at or behind the camera drops the whole box, because its projection would
// draw lines across the screen.
void WireBox(ImDrawList* dl, const engine::Camera& cam, const engine::Transform& t, Vec3 min, Vec3 max,
             ImU32 colour, float thickness) {
    std::array<ImVec2, 8> p;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary
        // 101) is max.x, min.y, max.z. The edge table below relies on this numbering.
        const Vec3 local(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
        const Vec3 s = cam.WorldToScreenPoint(t.TransformPoint(local));
        if (s.z <= 0) return;  // partly behind the camera
        p[std::size_t(i)] = ToPoints(cam, s);
    }
    // Each edge joins two corners whose numbers differ in one bit: the first four run along x, the
    // next four along y, the last four along z.
    static const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                     {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (auto& e : edges) dl->AddLine(p[std::size_t(e[0])], p[std::size_t(e[1])], colour, thickness);
}

// Visits the parent before its children, inactive objects included. A visitor that returns early
// skips only its own object, not the children, and it must not add or remove children while the
// loop runs over them.
template <class F>
void ForEachObject(GameObject& root, F visit) {
    visit(root);
    for (const engine::Transform* c : root.transform().children()) ForEachObject(c->gameObject(), visit);
}

// True when the point (ImGui's coordinates) lies on a window drawn in the last frame.
bool OverWindow(float x, float y) {
    ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g) return false;
    // The window list comes from ImGui's internal header. WasActive tells whether a window was in
    // use in the previous frame, so closed windows that ImGui still remembers do not count.
    for (ImGuiWindow* w : g->Windows)
        if (w->WasActive && !w->Hidden && w->Rect().Contains(ImVec2(x, y))) return true;
    return false;
}

// Reads the key's physical position, whatever the keyboard layout, as of the last time SDL pumped
// its events.
bool Held(SDL_Scancode key) {
    return SDL_GetKeyboardState(nullptr)[key] != 0;
}

}  // namespace

// The constructor and destructor are defined here, where Editor.h is included, because destroying
// the owned Editor needs its complete type.
EditorPanel::EditorPanel() = default;
EditorPanel::~EditorPanel() = default;

GameObject* EditorPanel::selected() const {
    return editor_ ? editor_->selected() : nullptr;
}
void EditorPanel::Select(GameObject* object) {
    if (editor_) editor_->Select(object);
}

void EditorPanel::Frame(engine::World& world) {
    world_ = &world;
    engine::Content* content = engine::Content::Of(world);
    // Without content no Editor is made, and the next frame simply tries again.
    if (!content) return;
    // Runs once: the Editor, the template list and the component list are all built on the first
    // frame that has content, and later frames go straight to Update.
    if (!editor_) {
        editor_ = std::make_unique<Editor>(world, *content);
        // The Editor picks with the same measure that DrawMarks outlines with, so what can be
        // clicked matches what is drawn.
        editor_->SetMeshBounds(RendererMeshBounds());
        meshBounds_ = RendererMeshBounds();
        // With an error code, a folder that cannot be opened gives an empty loop instead of an
        // exception, and the template controls are then left out of the window.
        std::error_code ec;
        for (auto& f : std::filesystem::directory_iterator(content->dir() + "/templates", ec))
            if (f.path().extension() == ".json")
                templates_.push_back("templates/" + f.path().filename().string());
        // Directory order is unspecified, so sorting keeps the combo in the same order on every
        // run.
        std::sort(templates_.begin(), templates_.end());
        componentTypes_ = engine::ComponentRegistry::Get().Names();
        std::sort(componentTypes_.begin(), componentTypes_.end());
    }
    editor_->Update();
}

// Returns true when the editor has taken the event. Shortcuts are skipped while ImGui wants the
// keyboard, so typing Ctrl+Z in a text field does not undo a scene edit. They work outside edit
// mode too, except Delete.
bool EditorPanel::ProcessEvent(const SDL_Event& e, bool imguiWantsMouse, bool imguiWantsKeyboard) {
    if (!editor_ || !editor_->ready()) return false;
    if (e.type == SDL_KEYDOWN && !imguiWantsKeyboard) {
        const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0, shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
        // Key repeats are ignored for the toggles, or holding the key would flip the mode back and
        // forth. Undo and redo below do accept repeats, so holding Ctrl+Z steps back through the
        // history.
        if (e.key.keysym.sym == SDLK_F2 && !e.key.repeat) {
            editMode_ = !editMode_;
            return true;
        }
        if (e.key.keysym.sym == SDLK_F3 && !e.key.repeat) {
            paused_ = !paused_;
            return true;
        }
        if (ctrl && e.key.keysym.sym == SDLK_z) {
            shift ? editor_->Redo() : editor_->Undo();
            return true;
        }
        if (ctrl && e.key.keysym.sym == SDLK_s) {
            Save();
            return true;
        }
        if (editMode_ && e.key.keysym.sym == SDLK_DELETE && editor_->selected()) {
            std::string error;
            if (!editor_->Delete(*editor_->selected(), error)) message_ = error;
            return true;
        }
    }
    if (!editMode_) return false;
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return false;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN: {
            // ImGui's own wish is a frame old: a pointer that moved and pressed within one frame would
            // still count as over the window it left. Where the press is decides.
            const bool overWindow = OverWindow(float(e.button.x), float(e.button.y));
            // A press on a window counts as taken but leaves pressed_ false, so the motion and
            // release that follow are not claimed here. Another button pressed off the windows is
            // passed on.
            if (overWindow || e.button.button != SDL_BUTTON_LEFT) return overWindow;
            const engine::Ray ray =
                cam->ScreenPointToRay(ToPixels(*cam, float(e.button.x), float(e.button.y)));
            GameObject* hit = editor_->Pick(ray);
            pressed_ = true;
            // Moving takes two presses: the first selects the object, and a second on the same
            // object starts the drag. A press on empty space passes null to Select.
            if (hit && hit == editor_->selected())
                editor_->BeginDrag(*hit, ray, cam->transform().forward());
            else
                editor_->Select(hit);
            return true;
        }
        case SDL_MOUSEMOTION: {
            // After a press that only selected, motion is still claimed until the button is
            // released, so the same gesture is not also used elsewhere.
            if (!editor_->dragging()) return pressed_;
            const engine::Ray ray =
                cam->ScreenPointToRay(ToPixels(*cam, float(e.motion.x), float(e.motion.y)));
            // The keys are read on each motion, so the axis can change in the middle of a drag. X
            // wins over Y and Y over Z when several are held; with none held the drag follows the
            // plane.
            const int axis = Held(SDL_SCANCODE_X)   ? 0
                             : Held(SDL_SCANCODE_Y) ? 1
                             : Held(SDL_SCANCODE_Z) ? 2
                                                    : -1;
            const bool snap = snap_ != ((SDL_GetModState() & KMOD_CTRL) != 0);  // Ctrl flips snapping
            editor_->DragTo(ray, axis, snap ? snapStep_ : 0.0f);
            return true;
        }
        case SDL_MOUSEBUTTONUP: {
            if (e.button.button != SDL_BUTTON_LEFT || !pressed_) return false;
            // Cleared before the drag ends, so a refused move still finishes the gesture.
            pressed_ = false;
            if (editor_->dragging()) {
                std::string error;
                if (!editor_->EndDrag(error)) message_ = error;
            }
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            return !imguiWantsMouse;  // the mouse events SDL makes of them do the work
        default:
            return false;
    }
}

// Needs editor_ to exist; both callers check that first. On failure the watch is not told, since
// the file was not brought in line with the level.
void EditorPanel::Save() {
    std::string error;
    if (!editor_->Save(error)) {
        message_ = error;
        return;
    }
    message_ = editor_->status();
    // The level in play already is what was saved: --watch need not reload it.
    if (watch_) watch_->Accept();
}

void EditorPanel::DrawMarks() {
    GameObject* go = editor_ ? editor_->selected() : nullptr;
    engine::Camera* cam = engine::Camera::main();
    if (!go || !cam) return;
    // The background list is drawn behind all ImGui windows, so the marks never cover the panels.
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const ImU32 outline = IM_COL32(255, 170, 0, 255), trigger = IM_COL32(80, 220, 255, 200);
    ForEachObject(*go, [&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        for (const auto& c : o.components()) {
            // A component waiting to be destroyed is still in the list, so it is skipped to keep
            // its outline from lingering.
            if (c->destroyRequested()) continue;
            if (auto* box = dynamic_cast<const engine::BoxCollider*>(c.get())) {
                // Centre plus and minus half the size, in the object's local space: centre 1 and
                // size 4 on an axis span -1 to 3. WireBox applies the transform.
                WireBox(dl, *cam, o.transform(), box->center - box->size * 0.5f,
                        box->center + box->size * 0.5f, box->isTrigger ? trigger : outline,
                        box->isTrigger ? 1.5f : 2.5f);
            } else if (auto* sphere = dynamic_cast<const engine::SphereCollider*>(c.get())) {
                // A sphere is shown as the cube around it, with sides of twice the radius.
                const Vec3 r(sphere->radius);
                WireBox(dl, *cam, o.transform(), sphere->center - r, sphere->center + r,
                        sphere->isTrigger ? trigger : outline, 1.5f);
            } else if (auto* renderer = dynamic_cast<const engine::Renderer*>(c.get())) {
                Vec3 min, max;
                meshBounds_(*renderer, min, max);
                WireBox(dl, *cam, o.transform(), min, max, outline, 2.5f);
            }
            // Stays empty for other component types, so the loop below then draws nothing.
            std::vector<FormationMarker> markers;
            if (auto* s = dynamic_cast<const SexanglePositionCreator*>(c.get())) markers = s->Markers();
            if (auto* t = dynamic_cast<const TriangleGridCreator*>(c.get())) markers = t->Markers();
            for (const FormationMarker& m : markers) {
                const Vec3 s = cam->WorldToScreenPoint(m.position);
                if (s.z <= 0) continue;
                // The size on screen comes from projecting a second point, one radius to the
                // camera's right. Centre at x 100 and edge at 130 give a radius of 30 points; far
                // markers stop shrinking at 2 so they stay visible.
                const Vec3 edge = cam->WorldToScreenPoint(m.position + cam->transform().right() * m.radius);
                const ImVec2 p = ToPoints(*cam, s), q = ToPoints(*cam, edge);
                const float radius = std::max(2.0f, std::abs(q.x - p.x));
                dl->AddCircleFilled(
                    p, radius,
                    ImGui::ColorConvertFloat4ToU32(ImVec4(m.color.r, m.color.g, m.color.b, 0.85f)));
                dl->AddCircle(p, radius, IM_COL32(0, 0, 0, 255));
            }
        }
    });
}

void EditorPanel::DrawWatch() {
    if (!watch_ || (watch_->faults().empty() && watch_->status().empty())) return;
    if (ImGui::CollapsingHeader("Content watch", ImGuiTreeNodeFlags_DefaultOpen)) {
        ImGui::TextWrapped("%s", watch_->status().c_str());
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 0.5f, 0.4f, 1));
        for (const std::string& f : watch_->faults()) ImGui::TextWrapped("%s", f.c_str());
        ImGui::PopStyleColor();
    }
}

bool EditorPanel::watchRefused() const { return watch_ && !watch_->faults().empty(); }

void EditorPanel::DrawWatchOnly() {
    // Stricter than DrawWatch, which also shows for a status alone: this separate window appears
    // only when there are faults.
    if (!watch_ || watch_->faults().empty()) return;
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(8, screen.y * 0.5f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(screen.x - 16, 0), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.85f);
    // Begin returns false when the window is collapsed, but End must be called either way.
    if (ImGui::Begin("Content watch: edit refused")) DrawWatch();
    ImGui::End();
}

void EditorPanel::Draw() {
    // Drawn before the window begins, so the marks stay visible while the panel is collapsed.
    DrawMarks();
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    // Lower left, beside the inspector.
    ImGui::SetNextWindowPos(ImVec2(8, screen.y * 0.45f), ImGuiCond_FirstUseEver);
    // Leaves a margin of 8 points at the bottom: on a screen 800 high the window starts at 360 and
    // is 432 tall, ending at 792. FirstUseEver lets a position or size chosen by the user stand.
    ImGui::SetNextWindowSize(ImVec2(screen.x * 0.42f - 12, screen.y * 0.55f - 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (!ImGui::Begin("Editor")) {
        ImGui::End();
        return;
    }
    DrawWatch();
    if (!editor_ || !editor_->ready()) {
        ImGui::TextDisabled("%s", editor_ ? editor_->status().c_str() : "no content");
        ImGui::End();
        return;
    }
    Editor& ed = *editor_;
    ImGui::TextWrapped("%s%s", ed.document().path().c_str(), ed.dirty() ? " (edited, not saved)" : "");
    ImGui::Checkbox("Pick and move (F2)", &editMode_);
    ImGui::SameLine();
    ImGui::Checkbox("Pause (F3)", &paused_);
    ImGui::Checkbox("Snap", &snap_);
    if (snap_) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(60);
        ImGui::DragFloat("##step", &snapStep_, 0.05f, 0.05f, 10.0f, "%.2f");
    }
    std::string error;
    if (ImGui::Button("Save scene")) Save();
    ImGui::SameLine();
    if (ImGui::Button("Play from here")) {
        ed.PlayFromHere();
        message_ = ed.status();
    }
    ImGui::SameLine();
    if (ImGui::Button("Start run")) ed.StartRun();
    ImGui::BeginDisabled(ed.undoCount() == 0);
    if (ImGui::Button("Undo")) ed.Undo();
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(ed.redoCount() == 0);
    if (ImGui::Button("Redo")) ed.Redo();
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!ed.selected());
    // The button comes first in the condition so that it is drawn even with nothing selected. The
    // selection is then checked before it is dereferenced.
    if (ImGui::Button("Delete") && ed.selected() && !ed.Delete(*ed.selected(), error)) message_ = error;
    ImGui::EndDisabled();

    if (!templates_.empty()) {
        // The list is known not to be empty here, which clamp needs: with no entries the upper
        // bound would be -1, below the lower one.
        templateIndex_ = std::clamp(templateIndex_, 0, int(templates_.size()) - 1);
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x * 0.6f);
        if (ImGui::BeginCombo("##template", templates_[std::size_t(templateIndex_)].c_str())) {
            for (int i = 0; i < int(templates_.size()); ++i)
                if (ImGui::Selectable(templates_[std::size_t(i)].c_str(), i == templateIndex_))
                    templateIndex_ = i;
            ImGui::EndCombo();
        }
        ImGui::SameLine();
        if (ImGui::Button("Add object")) {
            // In front of the selection, or where the view's centre meets the ground.
            Vec3 at(0.0f);
            if (GameObject* s = ed.selected()) {
                // The offset is along world z, whichever way the object faces: a selection at (1,
                // 0, 10) places the new object at (1, 0, 14).
                at = s->transform().position() + Vec3(0, 0, 4);
            } else if (engine::Camera* cam = engine::Camera::main()) {
                const engine::Ray ray = cam->ScreenPointToRay(
                    {float(cam->pixelWidth()) * 0.5f, float(cam->pixelHeight()) * 0.5f});
                // The ground is the plane y = 0. When the view is level with it or looks away from
                // it there is no meeting point, and the object goes 10 units along the ray
                // instead.
                if (!RayPlane(ray, Vec3(0.0f), Vec3(0, 1, 0), at)) at = ray.GetPoint(10.0f);
            }
            if (!ed.AddFromTemplate(templates_[std::size_t(templateIndex_)], at, error)) message_ = error;
        }
    }
    if (ed.selected() && !componentTypes_.empty()) {
        componentIndex_ = std::clamp(componentIndex_, 0, int(componentTypes_.size()) - 1);
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x * 0.6f);
        if (ImGui::BeginCombo("##component", componentTypes_[std::size_t(componentIndex_)].c_str())) {
            for (int i = 0; i < int(componentTypes_.size()); ++i)
                if (ImGui::Selectable(componentTypes_[std::size_t(i)].c_str(), i == componentIndex_))
                    componentIndex_ = i;
            ImGui::EndCombo();
        }
        ImGui::SameLine();
        if (ImGui::Button("Add component") &&
            !ed.AddComponent(*ed.selected(), componentTypes_[std::size_t(componentIndex_)], error))
            message_ = error;
    }
    if (!message_.empty()) ImGui::TextWrapped("%s", message_.c_str());

    // ImGui takes the header's identity from the part after ###, so the header keeps its open or
    // closed state when the count in the title changes.
    const std::string faultTitle = "Faults (" + std::to_string(ed.faults().size()) + ")###faults";
    if (ImGui::CollapsingHeader(faultTitle.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
        if (ed.faults().empty()) ImGui::TextDisabled("none: the scene is sound");
        for (std::size_t i = 0; i < ed.faults().size(); ++i) {
            const EditorFault& f = ed.faults()[i];
            ImGui::PushID(int(i));
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 0.55f, 0.45f, 1));
            ImGui::TextWrapped("%s", f.text.c_str());
            ImGui::PopStyleColor();
            // The hover and click checks refer to the last item submitted, so they must follow the
            // fault's text with no other widget between.
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("click to select the object");
            if (ImGui::IsItemClicked())
                if (auto* go = dynamic_cast<GameObject*>(engine::Object::Find(f.object))) ed.Select(go);
            ImGui::PopID();
        }
    }
    if (ImGui::CollapsingHeader("History")) {
        // The header starts closed, unlike the faults, so the labels are gathered only while it is
        // open.
        const auto history = ed.History();
        for (const std::string& h : history) ImGui::BulletText("%s", h.c_str());
        if (ed.redoCount()) ImGui::TextDisabled("%zu step(s) to redo", ed.redoCount());
    }
    // Closes the window for the full path; the early returns above each make their own End call,
    // since every Begin needs exactly one.
    ImGui::End();
}

}  // namespace skycrowd::app
