/*
 * Starts whatever player the reference holds; Init fills only an empty reference, so a player set
 * in the scene wins.
 */
#include "ui/AnimationTester_Legacy.h"

#include "engine/anim/Animation.h"
#include "engine/content/Fields.h"
#include "engine/scene/GameObject.h"

namespace skycrowd {

void AnimationTester_Legacy::Reflect(engine::Fields& f) {
    f.Field("anim", anim);
}

void AnimationTester_Legacy::Init() {
    if (!anim) anim = gameObject().GetComponent<engine::Animation>();
}

void AnimationTester_Legacy::Play() {
    if (engine::Animation* a = anim.get()) a->Play();
}

}  // namespace skycrowd
