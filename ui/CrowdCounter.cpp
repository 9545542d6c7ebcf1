/*
 * Keeps a unit-count label placed and faded as a run progresses. Flight start and landing flip
 * gameEnded and landed_ and start a fade; LateUpdate reads those flags each frame to choose
 * between parking high above the crowd, following the front unit and following the one ArenaUnit
 * picks. ArenaUnit ranks units with LabelFitsOver, which projects the label's corners through the
 * camera. Start adds the handlers and OnDestroy takes them off again, because the EventManager
 * events do not belong to this component.
 */
#include "ui/CrowdCounter.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "crowd/CrowdHart.h"
#include "crowd/Stickman.h"
#include "engine/camera/Camera.h"
#include "engine/content/Fields.h"
#include "engine/core/Format.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/EventManager.h"
#include "game/Extensions.h"

namespace skycrowd {

void CrowdCounter::Reflect(engine::Fields& f) {
    f.Field("sensetivity", sensetivity);
    f.Field("target", target);
    f.Field("counterText", counterText);
    f.Field("gameEnded", gameEnded);
}

void CrowdCounter::Start() {
    crowd_ = CrowdHart::Instance();
    if (CrowdHart* crowd = crowd_.get()) crowd->OnStickmanCountChanged.Add(this, &CrowdCounter::ChangeCount);
    // The label reads 0 until the crowd next reports a change; a count reached before this point
    // is not fetched.
    ChangeCount(0);
    EventManager::OnFlyStarted.Add(this, &CrowdCounter::GameStarted);
    EventManager::OnFirstPlanerEndedFly.Add(this, &CrowdCounter::Landed);
    if (engine::Text* t = counterText.get()) t->SetColor(Extensions::WithAlpha(t->color(), 0.0f));
}

void CrowdCounter::ChangeCount(int NewCount) {
    if (engine::Text* t = counterText.get()) t->SetText(engine::Format("{0}", NewCount));
}

void CrowdCounter::FadeTo(float alpha) {
    engine::Text* text = counterText.get();
    if (!text) return;
    engine::Ref<engine::Text> t(text);
    // The closures hold a Ref instead of the raw pointer, so a step after the text is gone reads 0
    // and writes nothing. A sensetivity of 5 gives a fade of 0.2 s; zero would divide by zero.
    engine::Tweens::To([t] { return t ? t->color().a : 0.0f; },
                       [t](float a) {
                           if (engine::Text* label = t.get())
                               label->SetColor(Extensions::WithAlpha(label->color(), a));
                       },
                       alpha, 1.0f / sensetivity)
        .SetTarget(text);
}

void CrowdCounter::GameStarted() {
    FadeTo(1.0f);
    gameEnded = false;
}

void CrowdCounter::Hide() {
    gameEnded = true;
    FadeTo(0.0f);
    EventManager::OnFirstPlanerEndedFly.Remove(this, &CrowdCounter::Hide);
}

void CrowdCounter::Landed() {
    // Stays true for the rest of this component's life, so a later GameStarted does not bring back
    // front-unit following.
    landed_ = true;
    gameEnded = false;
    FadeTo(1.0f);
    EventManager::OnFirstPlanerEndedFly.Remove(this, &CrowdCounter::Landed);
}

void CrowdCounter::LateUpdate() {
    // The share of the remaining distance covered this frame: 0.02 s at sensetivity 5 moves a
    // tenth of the way. The clamp stops a long frame, here over 0.2 s, from overshooting the goal.
    const float k = std::clamp(engine::Time::deltaTime() * sensetivity, 0.0f, 1.0f);
    engine::Transform& self = transform();
    CrowdHart* crowd = CrowdHart::Instance();
    if (gameEnded) {
        if (!crowd) return;
        const engine::Vec3 goal = crowd->transform().position() + engine::Vec3(0.0f, 100.0f, 0.0f);
        const engine::Vec3 p = self.localPosition();
        self.SetLocalPosition(p + k * (goal - p));
        return;
    }
    const engine::Camera* camera = engine::Camera::main();
    if (crowd && crowd->FirstStickman()) {
        if (landed_ && camera) {
            target = ArenaUnit(*crowd, *camera);
        } else if (Stickman* front = crowd->FirstZStickman()) {
            target = &front->gameObject();
        }
    }
    // With no units left the target is not replaced, so the label keeps following the last one
    // while that object exists.
    if (engine::GameObject* followed = target.get()) {
        const engine::Vec3 p = self.localPosition();
        self.SetLocalPosition(p + (followed->transform().position() - p) * k);
    }
    self.SetRotation(engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

bool CrowdCounter::LabelFitsOver(const engine::GameObject& unit, const engine::Camera& camera) const {
    const engine::Text* text = counterText.get();
    auto* rt = text ? text->gameObject().GetComponent<engine::RectTransform>() : nullptr;
    if (!rt) return false;
    // The label's corners where they will be once it stands over the unit (it moves as a whole, unturned).
    const engine::Vec3 shift = unit.transform().position() - transform().position();
    // Corners relative to the pivot: a 200 by 100 rect with pivot (0.5, 0.5) runs from (-100, -50)
    // to (100, 50).
    const engine::Vec2 lo = -rt->pivot * rt->size(), hi = lo + rt->size();
    const float width = float(camera.pixelWidth());
    // Below the top row of the screen, where the level's own controls are.
    const float height = kBelowTheControls * float(camera.pixelHeight());
    for (const engine::Vec2 c : {lo, engine::Vec2(hi.x, lo.y), hi, engine::Vec2(lo.x, hi.y)}) {
        const engine::Vec3 at =
            camera.WorldToScreenPoint(text->transform().TransformPoint(engine::Vec3(c, 0.0f)) + shift);
        // A point at or behind the camera plane can still project to plausible x and y, so depth
        // is tested as well.
        if (at.z <= 0.0f || at.x < 0.0f || at.x > width || at.y < 0.0f || at.y > height) return false;
    }
    return true;
}

engine::GameObject* CrowdCounter::ArenaUnit(CrowdHart& crowd, const engine::Camera& camera) const {
    // The unit followed so far while its label still fits the picture: the count does not hop about.
    engine::GameObject* current = target.get();
    // The fit alone is not enough: the unit must also still be listed in the crowd, or the label
    // would stay with one that has left it.
    if (current && current->GetComponent<Stickman>() && LabelFitsOver(*current, camera))
        for (const auto& s : crowd.Stickmen())
            if (s.get() && &s->gameObject() == current) return current;
    // Else the nearest unit to the camera over which the whole label fits, then the nearest the camera sees
    // at all (while the crowd walks in under the camera no label fits), then the nearest.
    const engine::Vec3 eye = camera.transform().position();
    engine::GameObject* best = nullptr;
    // Below the lowest rank, so the first live unit is taken even when the camera sees none.
    int bestRank = -1;
    float bestD2 = 0.0f;
    for (const auto& s : crowd.Stickmen()) {
        Stickman* unit = s.get();
        if (!unit) continue;
        const engine::Vec3 p = unit->transform().position();
        const engine::Vec3 at = camera.WorldToScreenPoint(p);
        const bool seen = at.z > 0.0f && at.x >= 0.0f && at.x <= float(camera.pixelWidth()) && at.y >= 0.0f &&
                          at.y <= kBelowTheControls * float(camera.pixelHeight());
        const int rank = seen ? (LabelFitsOver(unit->gameObject(), camera) ? 2 : 1) : 0;
        const float d2 = glm::dot(p - eye, p - eye);
        // Rank outweighs distance: a visible unit at squared distance 400 beats an unseen one at
        // 25. Only equal ranks compare distances, and squares order them the same without a root.
        if (rank > bestRank || (rank == bestRank && d2 < bestD2))
            best = &unit->gameObject(), bestRank = rank, bestD2 = d2;
    }
    return best;
}

void CrowdCounter::OnDestroy() {
    EventManager::OnFlyStarted.Remove(this, &CrowdCounter::GameStarted);
    EventManager::OnFirstPlanerEndedFly.Remove(this, &CrowdCounter::Hide);
    EventManager::OnFirstPlanerEndedFly.Remove(this, &CrowdCounter::Landed);
    // Uses the crowd remembered in Start, the one that holds the handler, not whichever instance
    // is current now.
    if (CrowdHart* crowd = crowd_.get())
        crowd->OnStickmanCountChanged.Remove(this, &CrowdCounter::ChangeCount);
}

}  // namespace skycrowd
