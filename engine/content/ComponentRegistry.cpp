/*
 * Builds components from their names through factories held in one process-wide registry, created
 * on first use.
 */
#include "engine/content/ComponentRegistry.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

ComponentRegistry& ComponentRegistry::Get() {
    static ComponentRegistry registry;
    return registry;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
    // The map's std::less<> lets a string_view search it without building a std::string.
    auto it = factories_.find(name);
    return it == factories_.end() ? nullptr : it->second();
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    // Map order, so the names come out sorted.
    for (auto& [n, f] : factories_) out.push_back(n);
    return out;
}

}  // namespace engine
