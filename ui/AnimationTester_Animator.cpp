/*
 * Holds one animator reference for Init and Play; Play does no lookup of its own, so a reference
 * the scene left empty needs Init first.
 */
#include "ui/AnimationTester_Animator.h"

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/scene/GameObject.h"

namespace skycrowd {

void AnimationTester_Animator::Reflect(engine::Fields& f) {
    f.Field("animator", animator);
}

void AnimationTester_Animator::Init() {
    if (!animator) animator = gameObject().GetComponent<engine::Animator>();
}

void AnimationTester_Animator::Play() {
    if (engine::Animator* a = animator.get()) a->SetTrigger("Play");
}

}  // namespace skycrowd
