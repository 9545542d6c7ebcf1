/*
 * Computes where UI rectangles sit and how large they are on the screen. Layout runs from a root
 * canvas downwards: PlaceRoot yields the first frame, PlaceChild turns a parent's frame into the
 * child's, and ScreenRect converts a finished frame to pixel bounds. Results go into the Transform
 * and the RectTransform, whose remembered position is read back by the next layout, so parents
 * must be placed before children.
 */
#include "engine/ui/UiLayout.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/input/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {

bool Near(Vec3 a, Vec3 b) {
    const Vec3 d = glm::abs(a - b);
    return d.x < 1e-4f && d.y < 1e-4f && d.z < 1e-4f;
}

}  // namespace

// Keeps overwriting `top` on the way up, so an enabled canvas nested in another enabled one loses
// to the outer one.
Canvas* UiLayout::RootCanvasOf(const GameObject& object) {
    Canvas* top = nullptr;
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>(); c && c->enabled()) top = c;
    return top;
}

UiFrame UiLayout::PlaceRoot(Canvas& root) {
    GameObject& go = root.gameObject();
    RectTransform* rt = go.GetComponent<RectTransform>();
    if (root.renderMode == RenderMode::WorldSpace) {
        // The object's own Transform places a world canvas; only its size comes from the rect.
        UiFrame f{rt ? rt->sizeDelta : Vec2(100.0f), rt ? rt->pivot : Vec2(0.5f)};
        if (rt) {
            rt->size_ = f.size;
            // With this cleared, a later PlaceChild won't mistake the canvas's world placement for
            // a move to add to anchoredPosition.
            rt->placed_ = false;
        }
        return f;
    }
    // Both callers found `root` as the root of its chain.
    const float s = root.rootScaleFactor();
    const Vec2 screen{float(Screen::width()), float(Screen::height())};
    Transform& t = go.transform();
    const Vec3 centre(screen * 0.5f, 0.0f);
    if (!Near(t.position(), centre)) t.SetPosition(centre);
    // q and -q are the same rotation, hence the absolute value of the dot product.
    if (glm::abs(glm::dot(t.rotation(), kIdentity)) < 1.0f - 1e-6f) t.SetRotation(kIdentity);
    Vec3 parentScale(1.0f);
    if (const Transform* p = t.parent()) parentScale = p->lossyScale();
    // Cancels the parent's scale: s = 2 under a parent scale of 4 gives a local 0.5. A zero parent
    // axis leaves the value undivided.
    auto over = [](float a, float b) { return b != 0.0f ? a / b : a; };
    const Vec3 scale(over(s, parentScale.x), over(s, parentScale.y), over(1.0f, parentScale.z));
    if (!Near(t.localScale(), scale)) t.SetLocalScale(scale);

    // In canvas units: a 1080x1920 screen with s = 2 gives 540x960, which the Transform's scale
    // turns back into pixels.
    const UiFrame f{screen / s, Vec2(0.5f)};
    if (rt) {
        rt->anchorMin = rt->anchorMax = rt->pivot = Vec2(0.5f);
        rt->anchoredPosition = Vec2(0.0f);
        rt->sizeDelta = rt->size_ = f.size;
        rt->lastLocal_ = t.localPosition();
        rt->placed_ = true;
    }
    return f;
}

UiFrame UiLayout::PlaceChild(GameObject& object, const UiFrame& parent) {
    RectTransform* rt = object.GetComponent<RectTransform>();
    // The parent's frame passes through unchanged, so objects further down are laid out against
    // the nearest placed ancestor.
    if (!rt || !rt->enabled()) return parent;
    Transform& t = object.transform();
    const Vec3 current = t.localPosition();
    // Someone moved the Transform since the last layout (a tween, SetParent): keep that move.
    if (rt->placed_ && (current.x != rt->lastLocal_.x || current.y != rt->lastLocal_.y))
        rt->anchoredPosition += Vec2(current.x - rt->lastLocal_.x, current.y - rt->lastLocal_.y);
    // Local coordinates start at the pivot: a 200x100 parent with a centred pivot has its lower
    // corner at (-100, -50).
    const Vec2 parentMin = -parent.pivot * parent.size;
    const Vec2 boxMin = parentMin + rt->anchorMin * parent.size;
    const Vec2 boxMax = parentMin + rt->anchorMax * parent.size;
    // Anchors 0 and 1 in that parent with sizeDelta (-20, -20) give 180x80; equal anchors leave
    // sizeDelta alone. Negative sizes become 0.
    const Vec2 size = glm::max(boxMax - boxMin + rt->sizeDelta, Vec2(0.0f));
    const Vec2 local = boxMin + (boxMax - boxMin) * rt->pivot + rt->anchoredPosition;
    const Vec3 want(local, 0.0f);
    if (current != want) t.SetLocalPosition(want);
    // The next layout measures outside moves from here; a stale value would count this layout's
    // own shift as one.
    rt->lastLocal_ = want;
    rt->placed_ = true;
    rt->size_ = size;
    return {size, rt->pivot};
}

UiFrame UiLayout::LayoutChain(GameObject& object, Canvas** root) {
    Canvas* r = RootCanvasOf(object);
    if (root) *root = r;
    if (!r) {
        const RectTransform* rt = object.GetComponent<RectTransform>();
        return rt ? UiFrame{rt->sizeDelta, rt->pivot} : UiFrame{};
    }
    // Collected from the object upwards without the root, then walked in reverse so that each
    // frame exists before its child needs it.
    std::vector<GameObject*> chain;
    for (Transform* t = &object.transform(); &t->gameObject() != &r->gameObject(); t = t->parent())
        chain.push_back(&t->gameObject());
    UiFrame frame = PlaceRoot(*r);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) frame = PlaceChild(**it, frame);
    return frame;
}

UiRect UiLayout::ScreenRect(const GameObject& object, const UiFrame& frame, const Canvas* root) {
    const Vec2 lo = -frame.pivot * frame.size;
    const Vec2 hi = lo + frame.size;
    const std::array<Vec2, 4> corners{lo, Vec2(hi.x, lo.y), hi, Vec2(lo.x, hi.y)};
    const Camera* camera = nullptr;
    // Outside world space no camera is needed, since PlaceRoot makes world units equal pixels.
    if (root && root->effectiveRenderMode() == RenderMode::WorldSpace) {
        camera = root->eventCamera();
        if (!camera) return {};
    }
    Vec2 mn(0.0f), mx(0.0f);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        Vec3 p = object.transform().TransformPoint(Vec3(corners[i], 0.0f));
        if (camera) {
            p = camera->WorldToScreenPoint(p);
            // One corner level with or behind the camera empties the whole rectangle, as its
            // projection would not bound anything visible.
            if (p.z <= 0.0f) return {};
        }
        const Vec2 q(p);
        // The first corner seeds the bounds; starting from zero would stretch them to the screen
        // origin.
        mn = i == 0 ? q : glm::min(mn, q);
        mx = i == 0 ? q : glm::max(mx, q);
    }
    return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
}

}  // namespace engine
