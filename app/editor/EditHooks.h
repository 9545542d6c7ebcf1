#pragma once
// What editing in the running game does beyond setting a field, for the components that ask for it:
// their own rules after an edit (a gate keeps its multiplier at 1 or more and shows it on its label, a
// formation generator recomputes its points, an enemy without an animation controller takes the one on
// its own object, a sized group keeps its counts at their minimums, a renderer pushes its fields to what
// is drawn and a floor takes its collider's size again), and which fields the inspector shows
// (a sized group shows the counts of its mode only). The fields themselves are the components' Reflect.
#include <string>

namespace engine {
class Component;
}

namespace skycrowd::app {

/// Runs the component's rules after one of its fields was edited (or an edit undone).
void AfterEdit(engine::Component& component);

/// False for a field the inspector leaves out in the component's present state.
bool ShownInInspector(const engine::Component& component, const std::string& field);

}  // namespace skycrowd::app
