/*
 * Turns the switched-on developer pictures into debug geometry. One table ties each picture's name
 * and label to its flag in DevDrawing, so the list parser and the overlay's checkboxes set the
 * same flags. CollectDevDrawing then reads those flags: the navigation and physics systems add
 * their own shapes, while the gate rows are drawn here from the reach that the gates report.
 * Everything is appended to the caller's geometry, and nothing here clears it.
 */
#include "app/DevDrawing.h"

#include <algorithm>
#include <set>

#include "crowd/Mover.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "level/MultiplierGate.h"

namespace skycrowd::app {

const std::vector<DevDrawingToggle>& DevDrawingToggles() {
    static const std::vector<DevDrawingToggle> toggles = {
        {"navigation", "Navigation surfaces and agents", &DevDrawing::navigation},
        {"physics", "Physics shapes and triggers", &DevDrawing::physics},
        {"reach", "Gate rows' reach bands", &DevDrawing::reach},
    };
    return toggles;
}

// Names must match exactly, with no trimming of spaces. An empty entry counts as unknown, so an
// empty list or a trailing comma is refused. Flags set before the bad entry stay set in `out`.
bool ParseDevDrawing(const std::string& list, DevDrawing& out, std::string& error) {
    std::size_t begin = 0;
    while (begin <= list.size()) {
        // Without a further comma, find gives npos and min turns it into the list's end. For
        // "physics,reach" the commas are 7 and 13, so begin goes 0, 8, 14 and the loop stops past
        // size 13.
        const std::size_t comma = std::min(list.find(',', begin), list.size());
        const std::string name = list.substr(begin, comma - begin);
        const auto& toggles = DevDrawingToggles();
        const auto it = std::find_if(toggles.begin(), toggles.end(),
                                     [&](const DevDrawingToggle& t) { return name == t.name; });
        if (it == toggles.end()) {
            std::string known;
            for (const DevDrawingToggle& t : toggles)
                known += std::string(known.empty() ? "" : ", ") + t.name;
            error = "'" + name + "' is no picture (known: " + known + ")";
            return false;
        }
        out.*(it->on) = true;
        begin = comma + 1;
    }
    return true;
}

void DrawGateReach(engine::World& world, engine::DebugGeometry& out) {
    std::vector<const MultiplierGate*> gates;
    std::vector<const Mover*> movers;
    world.ForEachObject([&](engine::GameObject& go) {
        if (!go.activeInHierarchy()) return;
        if (const auto* g = go.GetComponent<MultiplierGate>()) gates.push_back(g);
        if (const auto* m = go.GetComponent<Mover>()) movers.push_back(m);
    });
    // Each gate reports its whole row, so the gates already covered are remembered to keep the
    // translucent bands from being laid twice.
    std::set<const MultiplierGate*> drawn;
    for (const MultiplierGate* gate : gates) {
        if (drawn.count(gate)) continue;
        const GateRowReach reach = gate->ReachOfRow();
        if (reach.gates.empty()) continue;
        float left = reach.gates.front().left, right = reach.gates.front().right;
        float z = 0.0f;
        for (std::size_t i = 0; i < reach.gates.size(); ++i) {
            const GateReach& g = reach.gates[i];
            drawn.insert(g.gate);
            left = std::min(left, g.left);
            right = std::max(right, g.right);
            // Adds up to the row's mean z, where the crowd lines and gaps go: gates at z 10 and 12
            // give 5 + 6 = 11.
            z += g.z / float(reach.gates.size());
            if (!(g.lo < g.hi)) continue;  // a swing that leaves no height always covered
            const engine::Vec3 a(g.left, g.lo, g.z), b(g.right, g.lo, g.z), c(g.right, g.hi, g.z),
                d(g.left, g.hi, g.z);
            const engine::Color fill = kReachColors[i % 2];
            out.Quad(a, b, c, d, fill);
            const engine::Color edge(fill.r, fill.g, fill.b, 1.0f);
            out.Line(a, b, edge);
            out.Line(b, c, edge);
            out.Line(c, d, edge);
            out.Line(d, a, edge);
        }
        for (const Mover* m : movers) {
            // A mover whose height band is empty or inverted has nothing to compare with the row.
            if (!(m->MaxY > m->MinY)) continue;
            out.Line({left, m->MinY, z}, {right, m->MinY, z}, kCrowdBandColor);
            out.Line({left, m->MaxY, z}, {right, m->MaxY, z}, kCrowdBandColor);
            for (const auto& [lo, hi] : UncoveredHeights(reach, m->MinY, m->MaxY))
                out.Quad({left, lo, z}, {right, lo, z}, {right, hi, z}, {left, hi, z}, kReachGapColor);
        }
    }
}

void CollectDevDrawing(engine::World& world, const DevDrawing& what, engine::DebugGeometry& out) {
    if (what.navigation)
        if (const auto* nav = world.GetSystem<engine::NavSystem>()) nav->DebugDraw(out);
    if (what.physics)
        if (const auto* physics = world.GetSystem<engine::PhysicsSystem>()) physics->DebugDraw(out);
    if (what.reach) DrawGateReach(world, out);
}

}  // namespace skycrowd::app
