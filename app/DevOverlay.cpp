// Index:
// [SECTION] Frame counter
// [SECTION] Editing reflected fields from text (app/editor/FieldText.cpp)
// [SECTION] ImGui set-up and events
// [SECTION] QA console window
// [SECTION] Log window
// [SECTION] Inspector window
#include "app/DevOverlay.h"

#include "app/editor/EditHooks.h"
#include "app/editor/Editor.h"
#include "app/editor/EditorPanel.h"
#include "app/editor/FieldText.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/content/FieldListing.h"
#include "engine/content/Fields.h"
#include "engine/platform/LogWindow.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "services/QAConsole.h"

namespace skycrowd::app {

//-------------------------------------------------------------------------------------------------
// [SECTION] Frame counter
//-------------------------------------------------------------------------------------------------

void FrameCounter::Tick(float dt) {
    // A negative step counts as zero, so the clock never runs backwards. The shown number changes
    // only when a full second has gathered: four ticks of 0.25 s show 4, and counting starts again
    // from nothing.
    t_ += std::max(0.0, double(dt));
    ++count_;
    if (t_ >= 1.0) {
        shown_ = count_;
        count_ = 0;
        t_ = 0;
    }
}

//-------------------------------------------------------------------------------------------------
// [SECTION] Editing reflected fields from text
//-------------------------------------------------------------------------------------------------

//-------------------------------------------------------------------------------------------------
// [SECTION] ImGui set-up and events
//-------------------------------------------------------------------------------------------------

struct DevOverlay::State {
    // The object the inspector shows. It is read through get() and tested for null on each frame,
    // as the object may be gone by then.
    engine::Ref<engine::GameObject> selected;
    engine::Ref<QAConsole> console;
    int level = 1;
    // Outcome of the last load asked for in the QA window. While it is empty, the console's own
    // status text is shown in its place.
    std::string qaMessage;
    // Reason the last edit was refused. It stays on screen until a later edit is accepted.
    std::string editError;
    // The log's count of added lines when it was last drawn; 0 also marks a log that has not been
    // drawn yet.
    std::uint64_t logSeen = 0;
    ImGuiTextFilter logFilter;
    EditorPanel panel;
    engine::GameObject* shownSelection =
        nullptr;             // tells whose selection changed, the tree's or the 3D view's
    ImGuiID editedItem = 0;  // the widget whose drag is one step of undo
    // Value of a Transform row when its drag began. It lives here because a drag lasts many
    // frames, while the widgets are rebuilt on each one.
    engine::Vec3 moveStart{0.0f};
};

DevOverlay::DevOverlay() : state_(std::make_unique<State>()) {}

// Without a successful Init there is nothing to shut down, because a failed one has already undone
// its own steps. The backends go before the context they are attached to.
DevOverlay::~DevOverlay() {
    if (!ready_) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

// Starts the context, the SDL2 backend and the OpenGL3 backend in that order. A failure takes down
// what was already started, in reverse, and leaves ready_ false, which turns the other calls into
// near no-ops.
bool DevOverlay::Init(SDL_Window* window, void* glContext, std::string& error) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini left in the working folder
    ImGui::StyleColorsDark();
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The font is optional: ImGui falls back to its built-in one when none is added. The file is
    // checked first because ImGui treats a missing font file as an error.
    if (std::filesystem::exists(font)) io.Fonts->AddFontFromFileTTF(font, 15.0f);
    if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext)) {
        error = "ImGui's SDL2 backend did not start";
        ImGui::DestroyContext();
        return false;
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        error = "ImGui's OpenGL3 backend did not start";
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        return false;
    }
    ready_ = true;
    return true;
}

// Returns true when the overlay has used the event and the game should not get it.
bool DevOverlay::ProcessEvent(const SDL_Event& e) {
    if (!ready_) return false;
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1) {
        // Key repeats of F1 are swallowed without toggling, so holding the key down does not make
        // the windows flicker.
        if (!e.key.repeat) visible_ = !visible_;
        return true;
    }
    // While hidden ImGui runs no frames, so it gets nothing (typed text would pile up otherwise).
    if (!visible_) return false;
    ImGui_ImplSDL2_ProcessEvent(&e);
    const ImGuiIO& io = ImGui::GetIO();
    // The editor panel is asked before the general capture rule, and is told what ImGui wants, so
    // it can tell a click on a window from one on the 3D view.
    if (state_->panel.ProcessEvent(e, io.WantCaptureMouse, io.WantCaptureKeyboard)) return true;
    switch (e.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            return io.WantCaptureKeyboard;
        // Other events, such as window changes, have been shown to ImGui but still go on to the
        // game.
        default:
            return false;
    }
}

// Draws what Frame built, at most once. The flag matters because ImGui's draw data is valid only
// between its Render and the next NewFrame; a frame with nothing built draws nothing.
void DevOverlay::Render() {
    if (!built_) return;
    built_ = false;
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

//-------------------------------------------------------------------------------------------------
// [SECTION] QA console window
//-------------------------------------------------------------------------------------------------

namespace {

QAConsole* FindConsole(engine::World& world) {
    QAConsole* found = nullptr;
    world.ForEachObject([&](engine::GameObject& go) {
        // The walk over the objects cannot be stopped early, so the first hit is kept by skipping
        // the rest. Objects about to be destroyed are passed over.
        if (!found && !go.destroyRequested()) found = go.GetComponent<QAConsole>();
    });
    return found;
}

// The topmost object above the console, which is what the persistent scene keeps inactive.
engine::GameObject& ToolsRoot(QAConsole& console) {
    engine::Transform* t = &console.transform();
    while (t->parent()) t = t->parent();
    return t->gameObject();
}

// Taps through the game's console: its buttons are wired on creation, which waits for its object to be
// active, and its load button is only interactable with the panel open.
std::string LoadThroughConsole(QAConsole& console, int level) {
    // Goes from the console up to its root and switches on each inactive object, since one
    // inactive parent is enough to keep the console inactive. The objects stay on afterwards.
    for (engine::Transform* t = &console.transform(); t; t = t->parent())
        if (!t->gameObject().activeSelf()) t->gameObject().SetActive(true);
    engine::GameObject* panel = console.qaPanel.get();
    // The show button is clicked only while the panel is closed.
    if (panel && !panel->activeInHierarchy())
        if (engine::Button* show = console.showQAConsoleButton.get()) show->Click();
    engine::InputField* field = console.levelInputField.get();
    engine::Button* load = console.loadLevelButton.get();
    if (!field || !load) return "The QAConsole has no level field or load button";
    // The level number travels as the field's text, as the click itself carries no argument; it
    // must therefore be set first. An empty return value means the click was accepted.
    field->SetText(std::to_string(level));
    if (!load->Click()) return "The QAConsole's load button is not interactable";
    return {};
}

}  // namespace

//-------------------------------------------------------------------------------------------------
// [SECTION] Log window
//-------------------------------------------------------------------------------------------------

namespace {

// Draws the log pane and keeps in `seen` how many lines had been added by the last draw, which is
// how new ones are noticed.
void DrawLog(ImGuiTextFilter& filter, std::uint64_t& seen) {
    engine::LogWindow* log = engine::Platform::Get().logWindow();
    if (!log) {
        ImGui::TextDisabled("No log window in this run");
        return;
    }
    if (ImGui::Button("Clear")) log->Clear();
    ImGui::SameLine();
    ImGui::Text("%zu lines", log->lines().size());
    ImGui::SameLine();
    filter.Draw("filter", 160.0f);
    ImGui::Separator();
    ImGui::BeginChild("lines", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    for (const engine::LogLine& line : log->lines()) {
        // The filter works on this joined text, so it can match the category, the key or the
        // value.
        std::string text = "[" + line.category + "] " + line.key;
        if (!line.value.empty()) text += ": " + line.value;
        if (!filter.PassFilter(text.c_str())) continue;
        // The game's colours are for a light log pane; dark ones are lifted so that they read on ImGui's.
        engine::Color c = line.color;
        const float light = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
        // Blends towards white by the missing brightness plus 0.2. Black has brightness 0 and
        // moves 0.65 of the way, to a mid grey; a brightness of 0.4 moves a quarter of the way;
        // from 0.45 up the colour is left alone.
        if (light < 0.45f) c = engine::Lerp(c, engine::Color(1, 1, 1, 1), 0.45f - light + 0.2f);
        // The text is passed as an argument and not as the format, so a percent sign in a log line
        // is printed as it is.
        ImGui::TextColored(ImVec4(c.r, c.g, c.b, 1.0f), "%s", text.c_str());
    }
    // New lines scroll into view, unless the reader has scrolled up.
    if (log->addedCount() != seen) {
        // Within 4 pixels of the bottom counts as being at the end. The first draw jumps there in
        // any case.
        if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 4.0f || seen == 0) ImGui::SetScrollHereY(1.0f);
        seen = log->addedCount();
    }
    ImGui::EndChild();
}

}  // namespace

//-------------------------------------------------------------------------------------------------
// [SECTION] Inspector window
//-------------------------------------------------------------------------------------------------

namespace {

// Draws one object and, if its node is open, its children by recursion. A click writes the object
// into `selected`.
void DrawTree(engine::GameObject& go, engine::Ref<engine::GameObject>& selected) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (go.transform().childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected.get() == &go) flags |= ImGuiTreeNodeFlags_Selected;
    const bool dim = !go.activeInHierarchy();
    // The colour is popped right after this node's label, before the children are drawn, so each
    // object is dimmed by its own state.
    if (dim) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // The object's address serves as the widget id, so siblings with the same name open and select
    // separately.
    const bool open = ImGui::TreeNodeEx(static_cast<void*>(&go), flags, "%s", go.name().c_str());
    if (dim) ImGui::PopStyleColor();
    // A click on the arrow opens or closes the node without changing the selection.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected = &go;
    if (!open) return;
    const auto& children = go.transform().children();
    for (std::size_t i = 0; i < children.size(); ++i) DrawTree(children[i]->gameObject(), selected);
    // Each open node has pushed an id that must be popped. Leaves report themselves as open too,
    // so they also come through here.
    ImGui::TreePop();
}

// Edits of objects of the open scene file go through the editor (undo, the file); others straight in.
struct FieldSink {
    // The sink is built anew each frame, so the widget id and the drag start are pointers to
    // values that last longer, in State.
    Editor* editor = nullptr;
    ImGuiID* editedItem = nullptr;
    engine::Vec3* moveStart = nullptr;
    // Must be called straight after the field's widget is drawn and inside the same id scope,
    // because both GetID and IsItemActive depend on that. False leaves the reason in `why`.
    bool Set(engine::Component& c, const std::string& name, const std::string& text, std::string& why) {
        if (!editor || !editor->ready() || !editor->document().Contains(c.gameObject())) {
            if (!ApplyFieldText(c, name, text, why)) return false;
            AfterEdit(c);
            return true;
        }
        // A drag of one widget is one step: the first change opens it, the next ones join it.
        const ImGuiID id = ImGui::GetID(name.c_str());  // the widget is labelled with the field's name
        // A drag over 40 frames that changes the value on each one sends false first and true 39
        // times. Frame clears the stored id once no widget is active, so dragging the same field
        // again opens a new step.
        const bool continuing = *editedItem == id && ImGui::IsItemActive();
        *editedItem = id;
        return editor->SetField(c, name, text, why, continuing);
    }
};

// One reflected field as a widget of its kind; an edit goes back through ApplyFieldText.
void DrawField(engine::Component& c, const engine::InspectedField& f, std::string& error, FieldSink& sink) {
    const char* label = f.name.c_str();
    // Widgets work on numbers and flags, but a field is read and written as text; each branch
    // leaves its new text here.
    std::string edited;
    bool changed = false;
    std::vector<float> numbers;
    if (f.kind == "bool") {
        bool v = f.value == "true";
        if ((changed = ImGui::Checkbox(label, &v))) edited = v ? "true" : "false";
    } else if (f.kind == "int") {
        int v = 0;
        ParseInt(f.value, v);
        if ((changed = ImGui::InputInt(label, &v))) edited = std::to_string(v);
    } else if (f.kind == "float" && ParseNumbers(f.value, numbers) && numbers.size() == 1) {
        float v = numbers[0];
        // One pixel of drag changes the value by a hundredth of its size, and by at least 0.001 so
        // that a zero can be moved: 250 goes in steps of 2.5.
        const float speed = std::max(0.001f, std::fabs(v) * 0.01f);
        if ((changed = ImGui::DragFloat(label, &v, speed, 0.0f, 0.0f, "%.4g"))) edited = FloatText(v);
    } else if (f.kind == "string") {
        std::string v = f.value;
        if ((changed = ImGui::InputText(label, &v))) edited = v;
    } else if ((f.kind == "vec2" || f.kind == "vec3" || f.kind == "vec4") && ParseNumbers(f.value, numbers) &&
               numbers.size() == std::size_t(f.kind.back() - '0')) {
        // Room for the longest kind. The branch is entered only when the count of numbers equals
        // the digit in the kind's name, so the copy below fits.
        float v[4] = {0, 0, 0, 0};
        std::copy(numbers.begin(), numbers.end(), v);
        // Leaving off the first letter matches both "Color" and "color". Only fields of four
        // numbers get the colour picker.
        const bool colour = f.kind == "vec4" && (f.name.find("olor") != std::string::npos);
        if (colour)
            changed = ImGui::ColorEdit4(label, v, ImGuiColorEditFlags_Float);
        else if (f.kind == "vec2")
            changed = ImGui::DragFloat2(label, v, 0.01f, 0.0f, 0.0f, "%.4g");
        else if (f.kind == "vec3")
            changed = ImGui::DragFloat3(label, v, 0.01f, 0.0f, 0.0f, "%.4g");
        else
            changed = ImGui::DragFloat4(label, v, 0.01f, 0.0f, 0.0f, "%.4g");
        // Writes back as many numbers as the field has, not the unused rest of the array.
        if (changed) edited = NumbersText(v, int(numbers.size()));
    } else if (f.kind == "enum") {
        std::string v = f.value;
        // Sent on Enter only, so that a half-typed member name is not tried as a value.
        if ((changed = ImGui::InputText(label, &v, ImGuiInputTextFlags_EnterReturnsTrue))) edited = v;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("member name or number, then Enter");
    } else {
        // Kinds without a widget, and numbers that did not parse, are shown read-only.
        ImGui::TextDisabled("%s (%s)", label, f.kind.c_str());
        ImGui::SameLine();
        ImGui::TextWrapped("%s", f.value.c_str());
        return;
    }
    if (changed) {
        std::string why;
        // An accepted edit also clears the message left by an earlier refusal.
        error = sink.Set(c, f.name, edited, why) ? std::string() : why;
    }
}

// Draws the active switch, the Transform rows and the components of one object. The caller must
// have a child window open.
void DrawSelected(engine::GameObject& go, std::string& error, FieldSink& sink) {
    ImGui::Text("%s", go.name().c_str());
    // Objects with an entry of their own in the level's scene file are edited through the editor (undo,
    // save); others (inside template instances, made while playing) change live only.
    Editor* editor =
        sink.editor && sink.editor->ready() && sink.editor->Editable(go) == &go ? sink.editor : nullptr;
    bool active = go.activeSelf();
    if (ImGui::Checkbox("active", &active)) {
        std::string why;
        if (editor)
            error = editor->SetActive(go, active, why) ? std::string() : why;
        else
            go.SetActive(active);
    }
    if (!go.tag().empty()) {
        ImGui::SameLine();
        ImGui::TextDisabled("tag %s", go.tag().c_str());
    }
    engine::Transform& t = go.transform();
    if (ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) {
        // A drag of a row changes the object live; its end is one step of the editor, from where it began.
        const auto row = [&](const char* key, engine::Vec3 value, float speed, const char* format,
                             void (*set)(engine::Transform&, engine::Vec3)) {
            // Kept aside because the widget writes the dragged numbers into `value`, while the
            // undo step needs the value from before the drag.
            const engine::Vec3 before = value;
            const bool changed = ImGui::DragFloat3(key, &value.x, speed, 0.0f, 0.0f, format);
            if (ImGui::IsItemActivated()) *sink.moveStart = before;
            if (changed) set(t, value);
            // Runs once, when the drag or the typed entry ends. The object is first put back to
            // its starting value, so the editor makes the whole move from there as a single
            // change. Without an editor the live value simply stays.
            if (ImGui::IsItemDeactivatedAfterEdit() && editor) {
                set(t, *sink.moveStart);
                std::string why;
                error = editor->SetTransform(go, key, value, why) ? std::string() : why;
            }
        };
        row("position", t.localPosition(), 0.05f, "%.3f",
            [](engine::Transform& tr, engine::Vec3 v) { tr.SetLocalPosition(v); });
        // Half a degree per pixel of drag. The setters capture nothing, which lets them be passed
        // as plain function pointers.
        row("rotation", t.localEulerAngles(), 0.5f, "%.1f",
            [](engine::Transform& tr, engine::Vec3 v) { tr.SetLocalEulerAngles(v); });
        row("scale", t.localScale(), 0.01f, "%.3f",
            [](engine::Transform& tr, engine::Vec3 v) { tr.SetLocalScale(v); });
    }
    // By index: switching a component on may run code that adds components.
    for (std::size_t i = 0; i < go.components().size(); ++i) {
        engine::Component& c = *go.components()[i];
        // Two components of one type have the same header text, so the address keeps their widgets
        // apart.
        ImGui::PushID(static_cast<void*>(&c));
        if (ImGui::CollapsingHeader(c.TypeName(), ImGuiTreeNodeFlags_DefaultOpen)) {
            bool enabled = c.enabled();
            if (ImGui::Checkbox("enabled", &enabled)) c.SetEnabled(enabled);
            for (const engine::InspectedField& f : engine::Inspect(c)) {
                if (!ShownInInspector(c, f.name)) continue;
                // Also gives FieldSink a stable id for the field, as the id it computes depends on
                // the scopes open at this point.
                ImGui::PushID(f.name.c_str());
                DrawField(c, f, error, sink);
                ImGui::PopID();
            }
        }
        ImGui::PopID();
    }
}

}  // namespace

void DevOverlay::SetWatch(ContentWatch* watch) {
    state_->panel.SetWatch(watch);
}
EditorPanel& DevOverlay::editor() {
    return state_->panel;
}

void DevOverlay::Frame(engine::World& world, float realDt) {
    frames_.Tick(realDt);
    if (!ready_) return;
    State& s = *state_;
    // Hidden with no --watch, nothing reads the editor: it opens a level once shown. Opening reads and
    // checks the level's file, some 3 ms that otherwise fell in the frame that loads each level.
    if (!visible_ && !s.panel.watching()) return;
    s.panel.Frame(world);
    if (!visible_) {
        // A refused --watch edit is shown even with the overlays hidden.
        if (!s.panel.watchRefused()) return;
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        s.panel.DrawWatchOnly();
        ImGui::Render();
        built_ = true;
        return;
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // One selection: a pick in the 3D view shows in the inspector, a click in the tree selects for editing.
    if (s.panel.selected() != s.shownSelection) s.selected = s.panel.selected();
    if (!ImGui::IsAnyItemActive()) s.editedItem = 0;
    FieldSink sink{s.panel.editor(), &s.editedItem, &s.moveStart};
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    const float pad = 8.0f;
    // Portrait layout that keeps the middle of the view free (the track ahead, where a designer picks):
    // console and log top left, editor and inspector along the lower half.
    const ImVec2 qaSize(screen.x * 0.42f - pad * 1.5f, 150.0f);
    const ImVec2 logPos(pad, 150.0f + 2 * pad);
    const ImVec2 logSize(screen.x * 0.42f - pad * 1.5f, screen.y * 0.45f - logPos.y - pad);
    const ImVec2 inspectorPos(screen.x * 0.42f + pad * 0.5f, screen.y * 0.45f);
    const ImVec2 inspectorSize(screen.x * 0.58f - pad * 1.5f, screen.y * 0.55f - pad);
    const ImGuiCond cond = ImGuiCond_FirstUseEver;

    ImGui::SetNextWindowPos(ImVec2(pad, pad), cond);
    ImGui::SetNextWindowSize(qaSize, cond);
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (ImGui::Begin("QA console")) {
        ImGui::Text("Frames in the last second: %d", frames_.shown());
        if (!s.console) s.console = FindConsole(world);
        QAConsole* console = s.console.get();
        if (!console) {
            ImGui::TextDisabled("No QAConsole in the loaded scenes");
        } else {
            engine::GameObject& tools = ToolsRoot(*console);
            bool on = tools.activeSelf();
            if (ImGui::Checkbox(("In-game " + tools.name()).c_str(), &on)) tools.SetActive(on);
            ImGui::SetNextItemWidth(std::max(60.0f, ImGui::GetContentRegionAvail().x * 0.45f));
            const bool enter =
                ImGui::InputInt("##level", &s.level, 1, 1, ImGuiInputTextFlags_EnterReturnsTrue);
            ImGui::SameLine();
            if (ImGui::Button("Load level") || enter) s.qaMessage = LoadThroughConsole(*console, s.level);
            const engine::Text* status = console->statusText.get();
            const std::string& line = !s.qaMessage.empty() ? s.qaMessage
                                      : status             ? status->text()
                                                           : s.qaMessage;
            if (!line.empty()) ImGui::TextWrapped("%s", line.c_str());
        }
    }
    ImGui::End();

    ImGui::SetNextWindowPos(inspectorPos, cond);
    ImGui::SetNextWindowSize(inspectorSize, cond);
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (ImGui::Begin("Inspector")) {
        const float treeHeight = ImGui::GetContentRegionAvail().y * 0.4f;
        ImGui::BeginChild("tree", ImVec2(0, treeHeight), true);
        engine::SceneManager& scenes = world.scenes();
        for (int i = 0; i < scenes.sceneCount(); ++i) {
            engine::Scene* scene = scenes.GetSceneAt(i);
            ImGui::PushID(scene);
            if (ImGui::TreeNodeEx("scene", ImGuiTreeNodeFlags_DefaultOpen, "%s (%zu objects)",
                                  scene->name().c_str(), scene->objectCount())) {
                const auto& roots = scene->rootObjects();
                for (std::size_t r = 0; r < roots.size(); ++r) DrawTree(*roots[r], s.selected);
                ImGui::TreePop();
            }
            ImGui::PopID();
        }
        engine::Scene& kept = scenes.keepAliveScene();
        if (!kept.rootObjects().empty() && ImGui::TreeNode("kept across loads")) {
            for (engine::GameObject* root : kept.rootObjects()) DrawTree(*root, s.selected);
            ImGui::TreePop();
        }
        ImGui::EndChild();
        if (s.selected.get() != s.panel.selected()) s.panel.Select(s.selected.get());
        s.shownSelection = s.panel.selected();
        if (!s.editError.empty())
            ImGui::TextColored(ImVec4(1.0f, 0.45f, 0.4f, 1.0f), "%s", s.editError.c_str());
        ImGui::BeginChild("selected");
        ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x * 0.55f);
        if (engine::GameObject* go = s.selected.get())
            DrawSelected(*go, s.editError, sink);
        else
            ImGui::TextDisabled("Select an object in the tree");
        ImGui::PopItemWidth();
        ImGui::EndChild();
    }
    ImGui::End();

    ImGui::SetNextWindowPos(logPos, cond);
    ImGui::SetNextWindowSize(logSize, cond);
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (ImGui::Begin("Log")) DrawLog(s.logFilter, s.logSeen);
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(screen.x * 0.42f + pad * 0.5f, pad), cond);
    ImGui::SetNextWindowSize(ImVec2(screen.x * 0.58f - pad * 1.5f, 0.0f), cond);
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (ImGui::Begin("Debug drawing"))
        for (const DevDrawingToggle& t : DevDrawingToggles()) ImGui::Checkbox(t.label, &(drawing_.*(t.on)));
    ImGui::End();

    s.panel.Draw();

    ImGui::Render();
    built_ = true;
}

}  // namespace skycrowd::app
