/*
 * Fills two engine tables for the decoration components: the component registry, keyed by a type
 * name, and the method table, keyed by type name plus method name. Only the two animation testers
 * get entries in the second.
 */
#include "ui/RegisterDecorations.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Methods.h"
#include "ui/AnimationTester_Animator.h"
#include "ui/AnimationTester_Legacy.h"
#include "ui/AutoDestroy.h"
#include "ui/ObjectRotateControl.h"
#include "ui/Spliter.h"

namespace skycrowd {

void RegisterDecorationComponents() {
    auto& r = engine::ComponentRegistry::Get();
    // The names are string literals independent of the C++ identifiers, so renaming a class leaves
    // its registered name unchanged. Scenes that use a name depend on the string staying the same.
    r.Register<ObjectRotateControl>("ObjectRotateControl");
    r.Register<AutoDestroy>("AutoDestroy");
    r.Register<AnimationTester_Animator>("AnimationTester_Animator");
    r.Register<AnimationTester_Legacy>("AnimationTester_Legacy");
    r.Register<Spliter>("Spliter");

    using engine::Methods;
    // Each entry pairs a method name with a member pointer; the compiler checks the pointer but
    // not the string.
    Methods::Register<AnimationTester_Animator>("AnimationTester_Animator", "Init",
                                                &AnimationTester_Animator::Init);
    Methods::Register<AnimationTester_Animator>("AnimationTester_Animator", "Play",
                                                &AnimationTester_Animator::Play);
    Methods::Register<AnimationTester_Legacy>("AnimationTester_Legacy", "Init",
                                              &AnimationTester_Legacy::Init);
    Methods::Register<AnimationTester_Legacy>("AnimationTester_Legacy", "Play",
                                              &AnimationTester_Legacy::Play);
}

}  // namespace skycrowd
