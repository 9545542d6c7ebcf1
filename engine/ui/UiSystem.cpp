/*
 * Flattens the canvases of a world into one list of placed nodes and answers hit tests, name
 * lookups, taps and drawing from it. Collect sorts the root canvases and Visit walks each tree
 * parent first, so a node's index is its place in hierarchy order; Hit and DrawList use that to
 * settle equal sorting orders. Public queries rebuild the list before reading it, so a Node
 * pointer is good only until the next Collect. Route carries the pressed control from a press to
 * its release.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <span>

#include "engine/input/PointerSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiControl.h"

namespace engine {
namespace {

// Where an object sits in the world's hierarchy: scene position (kept-alive objects last), then sibling
// indices from the root down. Compared lexicographically.
void HierarchyKey(World& world, const GameObject& object, std::vector<int>& key) {
    // Indices are gathered from the object upwards and the scene position goes in last; the final
    // reverse puts the most significant number first. Sibling 2 under root 0 in scene 1 gathers 2,
    // 0, 1 and ends as 1, 0, 2.
    key.clear();
    for (const Transform* t = &object.transform(); t; t = t->parent()) key.push_back(t->GetSiblingIndex());
    SceneManager& scenes = world.scenes();
    // An object whose scene matches none of the checks below keeps -1 and sorts before the others.
    int position = -1;
    for (int i = 0; i < scenes.sceneCount(); ++i)
        if (scenes.GetSceneAt(i) == object.scene()) position = i;
    if (object.scene() == &scenes.keepAliveScene()) position = scenes.sceneCount();
    key.push_back(position);
    std::reverse(key.begin(), key.end());
}

// A disabled or dying component is passed over and the search goes on, so it does not hide an
// enabled T later in the list.
template <class T>
T* Enabled(const GameObject& object) {
    for (auto& c : object.components())
        if (!c->destroyRequested())
            if (auto* t = ComponentCast<T>(c.get()); t && t->enabled()) return t;
    return nullptr;
}

}  // namespace

UiSystem& UiSystem::Of(World& world) {
    if (UiSystem* existing = world.GetSystem<UiSystem>()) return *existing;
    // The pointer system first, so that its events are delivered before the layout pass of the phase.
    PointerSystem& pointer = PointerSystem::Of(world);
    UiSystem& ui = world.AddSystem<UiSystem>(world);
    world.AddPhase(Phase::Input, &ui);
    // The router holds a plain reference to this system, so it must be withdrawn before the system
    // goes; Shutdown does that.
    pointer.SetUiRouter([&ui](const PointerEvent& e, PointerPhase p) { return ui.Route(e, p); });
    return ui;
}

void UiSystem::Shutdown() {
    // GetSystem and not Of, which would create a pointer system during shutdown if there were
    // none.
    if (PointerSystem* pointer = world_.GetSystem<PointerSystem>()) pointer->SetUiRouter({});
    nodes_.clear();
}

// A canvas added twice is kept once; a second entry would list its objects twice.
void UiSystem::AddCanvas(Canvas* canvas) {
    if (std::find(canvases_.begin(), canvases_.end(), Ref<Canvas>(canvas)) == canvases_.end())
        canvases_.push_back(canvas);
}

void UiSystem::RemoveCanvas(Canvas* canvas) {
    std::erase(canvases_, Ref<Canvas>(canvas));
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Layout and the node list

void UiSystem::Step(float) {
    Collect();
}

void UiSystem::Layout() {
    Collect();
}

void UiSystem::Collect() {
    nodes_.clear();
    // Entries whose canvas is gone must leave first, because the loop below dereferences each one
    // unchecked.
    std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
    // The list and its keys keep their room from frame to frame.
    std::size_t count = 0;
    for (const Ref<Canvas>& ref : canvases_) {
        Canvas* c = ref.get();
        // A canvas nested under another is skipped here, as Visit reaches it from its root.
        if (!c->isActiveAndEnabled() || c->destroyRequested() || UiLayout::RootCanvasOf(c->gameObject()) != c)
            continue;
        // roots_ grows but is not shrunk here, so entries from count onwards may hold canvases of
        // an earlier pass. Read only the span taken below.
        if (count == roots_.size()) roots_.emplace_back();
        roots_[count].key.clear();
        roots_[count].canvas = c;
        ++count;
    }
    const auto roots = std::span(roots_).first(count);
    // Keys cost a walk up and a search of the scene's roots each: only worth it when there is an order to
    // find.
    if (roots.size() > 1) {
        for (Root& r : roots) HierarchyKey(world_, r.canvas->gameObject(), r.key);
        std::sort(roots.begin(), roots.end(), [](const Root& a, const Root& b) { return a.key < b.key; });
    }
    for (const Root& r : roots) {
        GameObject& go = r.canvas->gameObject();
        // Groups above a root canvas still count.
        const Transform* parent = go.transform().parent();
        const float alpha = parent ? CanvasGroup::AlphaAt(parent->gameObject()) : 1.0f;
        const bool blocks = parent ? CanvasGroup::BlocksRaycastsAt(parent->gameObject()) : true;
        Visit(go, *r.canvas, UiLayout::PlaceRoot(*r.canvas), r.canvas->sortingOrder, alpha, blocks, true);
    }
}

void UiSystem::Visit(GameObject& object, const Canvas& root, const UiFrame& parentFrame, int order,
                     float alpha, bool blocks, bool isRoot) {
    // A root is handed its own finished frame; any other object is handed its parent's and placed
    // inside it.
    const UiFrame frame = isRoot ? parentFrame : UiLayout::PlaceChild(object, parentFrame);
    // The order is passed by value, so an override holds for this object and everything beneath
    // it, while siblings keep the inherited one.
    if (!isRoot)
        if (const Canvas* nested = Enabled<Canvas>(object); nested && nested->overrideSorting)
            order = nested->sortingOrder;
    // Alphas multiply down the tree: 0.5 inside 0.5 leaves 0.25. Once a group stops blocking
    // raycasts, no group further down can turn that back on.
    object.ForEachComponent<CanvasGroup>([&](const CanvasGroup& g) {
        if (!g.enabled()) return;
        alpha *= Clamp01(g.alpha);
        blocks = blocks && g.blocksRaycasts;
    });
    // Adding the object before its children puts them above it, both when drawn and when hit, as
    // long as their orders are equal.
    nodes_.push_back({&object, &root, frame, order, alpha, blocks});
    for (Transform* child : object.transform().children())
        if (child->gameObject().activeInHierarchy() && !child->gameObject().destroyRequested())
            Visit(child->gameObject(), root, frame, order, alpha, blocks, false);
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Hit tests

const UiSystem::Node* UiSystem::Hit(Vec2 screen) const {
    const Node* best = nullptr;
    for (const Node& n : nodes_) {
        if (!n.blocks || n.alpha <= 0.0f) continue;
        // An enabled control is a target whatever its own colour; an image must ask for raycasts
        // and still be visible after fading.
        bool target = Enabled<UiControl>(*n.object) != nullptr;
        if (!target)
            if (const Image* image = Enabled<Image>(*n.object))
                target = image->raycastTarget && image->color().a * n.alpha > 0.0f;
        if (!target) continue;
        if (!UiLayout::ScreenRect(*n.object, n.frame, n.root).Contains(screen)) continue;
        // Later nodes are later in hierarchy order, so ">=" keeps the latest of equal orders.
        if (!best || n.order >= best->order) best = &n;
    }
    return best;
}

// Walks up from the hit object to the root canvas and takes the first enabled control. The stop
// test follows the lookup, so a control on the root canvas object itself still counts, but nothing
// above it does.
UiControl* UiSystem::ControlFor(const Node& node) {
    const GameObject* stop = &node.root->gameObject();
    for (const Transform* t = &node.object->transform(); t; t = t->parent()) {
        if (UiControl* c = Enabled<UiControl>(t->gameObject())) return c;
        if (&t->gameObject() == stop) break;
    }
    return nullptr;
}

GameObject* UiSystem::HitAt(Vec2 screen) {
    Collect();
    const Node* n = Hit(screen);
    return n ? n->object : nullptr;
}

UiControl* UiSystem::ControlAt(Vec2 screen) {
    Collect();
    const Node* n = Hit(screen);
    return n ? ControlFor(*n) : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Routing

bool UiSystem::Route(const PointerEvent& event, PointerPhase phase) {
    switch (phase) {
        case PointerPhase::Down: {
            // A new press replaces one whose release never arrived.
            pressed_.reset();
            UiControl* control = ControlAt(event.position);
            // This comes before the interactable check, so a press on empty space or on a control
            // that refuses it ends the edit as well.
            if (InputField* f = focused_.get(); f && control != f) f->EndEdit();
            if (!control || !control->IsInteractable()) return false;
            pressed_ = control;
            control->OnPress(event);
            return true;
        }
        case PointerPhase::Drag:
            // Drags follow the pressed control wherever the pointer is. The result is true even if
            // that control has since gone, so here it does not say that anyone received the event.
            if (UiControl* c = pressed_.get()) c->OnPressDrag(event);
            return true;
        case PointerPhase::Up: {
            UiControl* c = pressed_.get();
            // Forgotten before OnRelease runs, so the handler already finds no control pressed.
            pressed_.reset();
            if (!c) return true;
            // Pressing one button and releasing over another gives false, as does a control that
            // stopped being interactable in between.
            const bool over = ControlAt(event.position) == c && c->IsInteractable();
            c->OnRelease(event, over);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Lookups, taps and text

GameObject* UiSystem::FindElement(std::string_view objectName) {
    Collect();
    GameObject* any = nullptr;
    for (const Node& n : nodes_) {
        if (n.object->name() != objectName) continue;
        if (Enabled<UiControl>(*n.object)) return n.object;
        // A plain object with the name is only a fallback; a later one with an enabled control
        // still wins.
        if (!any) any = n.object;
    }
    return any;
}

// A matching object without a Button does not end the search. Unlike FindElement, this does not
// apply the Enabled filter.
Button* UiSystem::FindButton(std::string_view objectName) {
    Collect();
    for (const Node& n : nodes_)
        if (n.object->name() == objectName)
            if (Button* b = n.object->GetComponent<Button>()) return b;
    return nullptr;
}

bool UiSystem::Tap(std::string_view objectName) {
    GameObject* target = FindElement(objectName);
    if (!target) return false;
    // FindElement has just rebuilt nodes_, so the target's frame can be read without another
    // Collect.
    for (const Node& n : nodes_) {
        if (n.object != target) continue;
        const Vec2 at = UiLayout::ScreenRect(*n.object, n.frame, n.root).center();
        PointerSystem& pointer = PointerSystem::Of(world_);
        pointer.QueueDown(at);
        pointer.QueueUp(at);
        return true;
    }
    return false;
}

InputField* UiSystem::focusedField() const {
    return focused_.get();
}

void UiSystem::SetFocus(InputField* field) {
    // The old field ends its edit before focused_ is assigned, so nothing EndEdit does to the
    // focus can undo the new one. A null field just clears the focus.
    if (InputField* old = focused_.get(); old && old != field) old->EndEdit();
    focused_ = field;
    if (field) field->focused_ = true;
}

bool UiSystem::TypeText(std::string_view typed) {
    InputField* f = focused_.get();
    if (!f) return false;
    f->AppendText(typed);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Drawing

std::vector<UiDrawItem> UiSystem::DrawList() {
    Collect();
    std::vector<UiDrawItem> items;
    for (const Node& n : nodes_) {
        if (n.alpha <= 0.0f) continue;
        const Image* image = Enabled<Image>(*n.object);
        const Text* text = Enabled<Text>(*n.object);
        if (!image && !text) continue;
        const UiRect rect = UiLayout::ScreenRect(*n.object, n.frame, n.root);
        // A colour alpha of 0.8 under groups totalling 0.5 is drawn at 0.4.
        auto faded = [&](Color c) { return Color(c.r, c.g, c.b, c.a * n.alpha); };
        // The image goes in before the text, so an object with both shows its text on top.
        if (image) items.push_back({UiDrawItem::Kind::Image, image, rect, faded(image->color()), n.order});
        if (text) items.push_back({UiDrawItem::Kind::Text, text, rect, faded(text->color()), n.order});
    }
    // The sort must be stable: items of equal order have to stay in hierarchy order.
    std::stable_sort(items.begin(), items.end(), [](const UiDrawItem& a, const UiDrawItem& b) {
        return a.sortingOrder < b.sortingOrder;
    });
    return items;
}

}  // namespace engine
