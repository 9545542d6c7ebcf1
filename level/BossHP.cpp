/*
 * Keeps a number and a bar in step with the boss's health. Start fills the bar and subscribes to
 * the level's end; from then on each Update reads the health afresh, writes the number at once and
 * lets the bar trail behind it. The subscription hides the object and is undone in OnDestroy.
 */
#include "level/BossHP.h"

#include <cmath>
#include <string>

#include "engine/camera/Camera.h"
#include "engine/content/Fields.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/GameC.h"
#include "level/Boss.h"

namespace skycrowd {

// 2.5 gives 2 and 3.5 gives 4; 0.4 already reads 0 while some health is left.
int BossHPValue(float hp) {
    if (hp < 0.0f) return 0;
    // The default rounding mode takes halves to the even neighbour.
    return int(std::nearbyint(hp));
}

void BossHP::Reflect(engine::Fields& f) {
    f.Field("text", text);
    f.Field("slider", slider);
    f.Field("canvas", canvas);
}

void BossHP::Start() {
    if (GameC* game = GameC::Instance()) {
        game_ = game;
        game->OnLevelEnd.Add(this, &BossHP::Hide);
    }
    if (engine::Slider* bar = slider.get()) {
        const float max = Boss::Instance() ? Boss::Instance()->StartHP() : bar->maxValue();
        bar->SetMaxValue(max);
        bar->SetValue(max);
        bar->SetMinValue(0.0f);
    }
    if (canvas) canvas->worldCamera = engine::Camera::main();
}

void BossHP::Update() {
    Boss* boss = Boss::Instance();
    if (!boss) return;
    const float hp = boss->HP();
    if (text) text->SetText(std::to_string(BossHPValue(hp)));
    if (engine::Slider* bar = slider.get()) {
        const float value = bar->value();
        // Closes a share of the remaining gap: in a frame of 0.02 s a tenth, so a bar at 10 with
        // health at 9 moves to 9.9. The clamp keeps a frame longer than 0.2 s from overshooting.
        bar->SetValue(value + (hp - value) * engine::Clamp01(engine::Time::deltaTime() * 5.0f));
    }
}

void BossHP::LateUpdate() {
    const engine::Camera* camera = canvas ? canvas->eventCamera() : engine::Camera::main();
    if (camera) transform().SetRotation(camera->transform().rotation());
}

void BossHP::Hide(bool) {
    gameObject().SetActive(false);
}

void BossHP::OnDestroy() {
    if (GameC* game = game_.get()) game->OnLevelEnd.Remove(this, &BossHP::Hide);
}

}  // namespace skycrowd
