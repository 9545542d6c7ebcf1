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
    landed_ = true;
    gameEnded = false;
    FadeTo(1.0f);
    EventManager::OnFirstPlanerEndedFly.Remove(this, &CrowdCounter::Landed);
}

void CrowdCounter::LateUpdate() {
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
            const engine::Vec3 eye = camera->transform().position();
            Stickman* nearest = nullptr;
            float best = 0.0f;
            bool nearestInView = false;
            for (const auto& s : crowd->Stickmen()) {
                Stickman* unit = s.get();
                if (!unit) continue;
                const engine::Vec3 d = unit->transform().position() - eye;
                const float d2 = glm::dot(d, d);
                // The nearest unit the camera sees: one walking in under the camera would carry the count
                // off the top of the screen.
                const engine::Vec3 at = camera->WorldToScreenPoint(unit->transform().position());
                const bool inView = at.z > 0.0f && at.x >= 0.0f && at.x <= float(camera->pixelWidth()) &&
                                    at.y >= 0.0f && at.y <= 0.8f * float(camera->pixelHeight());
                if (!nearest || (inView && !nearestInView) || (inView == nearestInView && d2 < best))
                    nearest = unit, best = d2, nearestInView = inView;
            }
            if (nearest) target = &nearest->gameObject();
        } else if (Stickman* front = crowd->FirstZStickman()) {
            target = &front->gameObject();
        }
    }
    if (engine::GameObject* followed = target.get()) {
        const engine::Vec3 p = self.localPosition();
        self.SetLocalPosition(p + (followed->transform().position() - p) * k);
    }
    self.SetRotation(engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void CrowdCounter::OnDestroy() {
    EventManager::OnFlyStarted.Remove(this, &CrowdCounter::GameStarted);
    EventManager::OnFirstPlanerEndedFly.Remove(this, &CrowdCounter::Hide);
    EventManager::OnFirstPlanerEndedFly.Remove(this, &CrowdCounter::Landed);
    if (CrowdHart* crowd = crowd_.get())
        crowd->OnStickmanCountChanged.Remove(this, &CrowdCounter::ChangeCount);
}

}  // namespace skycrowd
