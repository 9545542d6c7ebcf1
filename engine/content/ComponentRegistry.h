#pragma once
// Component types by the names that scene files use. Each folder registers its own components in a
// Register...Components() function that the app calls at start-up (static registration would be dropped
// by the linker from static libraries).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/scene/Component.h"

/// Inside a component class: its scene-file type name, and whether it (or a base) overrides Update and
/// LateUpdate, so that the frame loop calls only the components that do something there. `&Type::Update`
/// names Component's own Update exactly when no class on the way down overrides it.
#define ENGINE_COMPONENT(Type)                                                                  \
    const char* TypeName() const override { return #Type; }                                     \
    bool OverridesUpdate() const override {                                                     \
        return !std::is_same_v<decltype(&Type::Update), void (::engine::Component::*)()>;       \
    }                                                                                           \
    bool OverridesLateUpdate() const override {                                                 \
        return !std::is_same_v<decltype(&Type::LateUpdate), void (::engine::Component::*)()>;   \
    }

namespace engine {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    static ComponentRegistry& Get();

    template <class T>
    void Register(const std::string& name) {
        factories_[name] = [] { return std::make_unique<T>(); };
    }
    /// Null when the name is unknown.
    std::unique_ptr<Component> Create(std::string_view name) const;
    bool Has(std::string_view name) const { return factories_.find(std::string(name)) != factories_.end(); }
    std::vector<std::string> Names() const;

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace engine
