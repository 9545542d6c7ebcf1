#pragma once
// Operations callable by name from scene data: a button's click, an animation event. An operation is
// callable only when its component type registers it, so scene files cannot reach arbitrary code.
//
//   engine::Methods::Register<Boss>("Boss", "Kick", &Boss::Kick);
//   engine::Methods::Invoke(component, "Kick");   // false when not registered
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "engine/scene/Component.h"

namespace engine {

class Methods {
public:
    template <class T>
    static void Register(const std::string& type, const std::string& method, void (T::*fn)()) {
        table()[{type, method}] = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
    }
    static bool Has(std::string_view type, std::string_view method) {
        return table().count({std::string(type), std::string(method)}) != 0;
    }
    /// Calls the operation on the component; false (nothing called) when its type does not register it.
    static bool Invoke(Component& component, std::string_view method) {
        auto it = table().find({component.TypeName(), std::string(method)});
        if (it == table().end()) return false;
        it->second(component);
        return true;
    }

private:
    static std::map<std::pair<std::string, std::string>, std::function<void(Component&)>>& table() {
        static std::map<std::pair<std::string, std::string>, std::function<void(Component&)>> t;
        return t;
    }
};

/// A scene binding to a component operation: { "ref": "win", "component": "WinUI", "method": "Hide" }.
struct MethodBinding {
    ObjectId target;      // the component
    std::string method;
};

}  // namespace engine
