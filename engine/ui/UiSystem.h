#pragma once
// UiSystem: the UI of one World: layout, hit tests, pointer routing, taps by name and the draw list.
//
// Created by the first enabled Canvas (or by Of); it installs itself as the PointerSystem's UI router and
// lays out every canvas in the input phase (phase 1 of the frame), after the pointer events.
//
// Hit rule (what a press at a screen point meets), over the objects under enabled canvases on active
// objects, whose canvas groups all block raycasts and whose group alpha is above 0:
//   - hit candidates are controls (Button, Slider, InputField: over their rectangle) and Images with
//     raycastTarget whose drawn alpha (colour alpha × groups) is above 0;
//   - the topmost candidate wins: the highest sorting order (Canvas), then the latest in hierarchy order;
//   - the press goes to the nearest enabled control on the hit object or above it (a label or image on a
//     button hits the button). The control takes it only if it is interactable (UiControl::IsInteractable);
//     otherwise — nothing hit, a plain image hit, or a control that is not interactable — no control takes
//     it, the router returns false and the press goes to the PointerSystem's screen listeners. A plain
//     image still covers the controls beneath it.
// A control that took a press gets its drags and its release; a release over the same control while it is
// interactable is a click. A press that does not land on the focused InputField ends its edit.
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/PointerEvents.h"
#include "engine/scene/World.h"
#include "engine/ui/UiLayout.h"

namespace engine {

class Button;
class Canvas;
class Component;
class InputField;
class UiControl;

/// One thing to draw, in draw order (back to front).
struct UiDrawItem {
    enum class Kind { Image, Text };
    Kind kind;
    /// The Image or Text; valid until the end of the frame.
    const Component* component;
    /// Screen pixels (for a rotated object its bounds).
    UiRect rect;
    /// The component's colour with its alpha multiplied by the canvas groups above.
    Color color;
    int sortingOrder;
};

class UiSystem : public WorldSystem {
  public:
    /// The world's UI system; created (with the PointerSystem, and put in the input phase) on first use.
    static UiSystem& Of(World& world);
    explicit UiSystem(World& world) : world_(world) {}

    /// Lays out every canvas (also done in the input phase of every frame).
    void Layout();

    /// The topmost hit object at a screen point (pixels), under the hit rule above; null when none.
    GameObject* HitAt(Vec2 screen);
    /// The control a press at the point would go to, interactable or not; null when none.
    UiControl* ControlAt(Vec2 screen);

    /// The Button of the first active UI object with that name, in draw order; null when none.
    Button* FindButton(std::string_view objectName);
    /// The first active UI object with that name (a control preferred); null when none.
    GameObject* FindElement(std::string_view objectName);
    /// Queues a press and release at the centre of the named UI object's rectangle, delivered in the next
    /// input phase like any tap (so whatever is topmost there gets it). False when no active UI object has
    /// that name.
    bool Tap(std::string_view objectName);

    /// The focused InputField, or null.
    InputField* focusedField() const;
    /// Types into the focused field; false when no field is focused.
    bool TypeText(std::string_view typed);

    /// Everything to draw, back to front. Lays out first.
    std::vector<UiDrawItem> DrawList();

    /// The PointerSystem's router (see the hit rule); true when a control took the press.
    bool Route(const PointerEvent& event, PointerPhase phase);

    void Step(float dt) override;
    void Shutdown() override;

  private:
    friend class Canvas;
    friend class InputField;

    struct Node {
        GameObject* object;
        const Canvas* root;
        UiFrame frame;
        int order;
        float alpha;
        bool blocks;
    };

    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);
    void SetFocus(InputField* field);
    void Collect();
    void Visit(GameObject& object, const Canvas& root, const UiFrame& frame, int order, float alpha,
               bool blocks, bool isRoot);
    const Node* Hit(Vec2 screen) const;
    static UiControl* ControlFor(const Node& node);

    World& world_;
    std::vector<Ref<Canvas>> canvases_;
    std::vector<Node> nodes_;  // hierarchy order, as of the last Collect
    struct Root {
        std::vector<int> key;
        Canvas* canvas = nullptr;
    };
    std::vector<Root> roots_;  // Collect's working list
    Ref<UiControl> pressed_;
    Ref<InputField> focused_;
};

}  // namespace engine
