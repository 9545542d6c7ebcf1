#pragma once
// ValidationReport: what Component::Validate hooks write into while a file is checked (`skycrowd
// --validate`).
//
//   void Mover::Validate(engine::ValidationReport& r) const {
//       if (!(MaxY > MinY)) r.Fault(*this, "MaxY", "must be above MinY");
//   }
//
// The checker builds one file in a scratch world where nothing wakes, hands every component of it to
// SetComponents, calls each hook and prints every fault as "file: object 'Path': Type: field 'x': what".
// Hooks read their own fields and, for rules that span objects, the other components of the same file.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class ValidationReport {
  public:
    struct Entry {
        const Component* component;
        std::string field;  // empty: the component as a whole
        std::string what;
    };

    /// A fault in `component`'s scene values; `field` as written in scene files, or empty.
    void Fault(const Component& component, std::string_view field, std::string what) {
        entries_.push_back({&component, std::string(field), std::move(what)});
    }
    const std::vector<Entry>& entries() const { return entries_; }
    /// A value as short text for messages ("0.5", "-3", "1e+06").
    static std::string Number(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }

    /// Every component built from the file being checked, in build order (set by the checker).
    void SetComponents(std::vector<const Component*> components, bool wholeScene) {
        components_ = std::move(components);
        wholeScene_ = wholeScene;
    }
    /// True for a scene file; false for a template checked on its own, whose instances may add what a
    /// rule spanning objects looks for.
    bool wholeScene() const { return wholeScene_; }

    /// The components of type T among those of the file.
    template <class T>
    std::vector<const T*> All() const {
        std::vector<const T*> out;
        for (const Component* c : components_)
            if (auto* t = dynamic_cast<const T*>(c)) out.push_back(t);
        return out;
    }

  private:
    std::vector<Entry> entries_;
    std::vector<const Component*> components_;
    bool wholeScene_ = false;
};

}  // namespace engine
