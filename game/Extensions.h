#pragma once
// Small object helpers: switching scene objects on and off, replacing a colour's alpha, and the centre of
// a set of scene objects.
#include <stdexcept>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/GameObject.h"

namespace skycrowd {

struct Extensions {
    static void SetActive(engine::Component& c) { c.gameObject().SetActive(true); }
    static void SetInactive(engine::Component& c) { c.gameObject().SetActive(false); }
    static void SetActive(engine::GameObject& go) { go.SetActive(true); }
    static void SetInactive(engine::GameObject& go) { go.SetActive(false); }
    static engine::Color WithAlpha(engine::Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }
};

/// Thrown (to the caller, which is a programming fault) for an empty set.
class EmptyCenterError : public std::runtime_error {
public:
    EmptyCenterError() : std::runtime_error("Empty array doesn't have a center") {}
};

struct Extentions {
    /// Centre of the box around the objects' world positions (not their mean).
    static engine::Vec3 FindCenterOfTransforms(const std::vector<engine::GameObject*>& objects);
    /// Leaves out absent entries, then as above.
    static engine::Vec3 FindCenterOfTransforms(const std::vector<engine::Ref<engine::GameObject>>& objects);
};

}  // namespace skycrowd
