#!/usr/bin/env python3
"""Writes the level scenes (content/scenes/levelN.json) from compact level descriptions.

Level designers may edit the generated scenes directly; this script is the quick way to lay out a new
track: the run-up with the board, the take-off, the flight surface with gates and enemy groups, the
lose-control and landing triggers, and the arena with the boss. Run it from the repository root:

    python3 tools/levelgen.py            # writes every level
    python3 tools/levelgen.py --check    # fails when a generated file differs from what is committed
"""
import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SCENES = ROOT / "content" / "scenes"

TAKEOFF_Z = 22.0          # take-off trigger
FLIGHT_START_Z = 18.0     # where the vertical flight surface begins
BAND = (0.5, 14.0)        # the crowd root's height band in flight (Mover.MinY, MaxY)

# One entry per level. Gates: (z, [(y, multiplier, moving)]). Enemies: (z, kind, params, heights).
LEVELS = [
    {   # level 1: three rows of gates, a fixed group; winnable from one unit
        "length": 200, "boss_hp": 10, "boss_dps": 3, "coins": 6,
        "gates": [(55, [(3, 2, False), (10, 3, False)]),
                  (110, [(3, 3, False), (10, 2, False)]),
                  (150, [(4, 2, True), (11, 4, False)])],
        "enemies": [(85, "fixed", (4, 2), [6, 8]),
                    (130, "computed", (3, 1), [4, 7, 10, 5, 9, 6])],
    },
    {   # level 2: four rows, moving gates, larger groups and a tougher boss
        "length": 240, "boss_hp": 14, "boss_dps": 3, "coins": 8,
        "gates": [(50, [(3, 2, False), (10, 3, True)]),
                  (100, [(4, 4, False), (11, 2, False)]),
                  (150, [(3, 2, True), (10, 3, False)]),
                  (195, [(5, 3, False), (12, 2, True)])],
        "enemies": [(125, "fixed", (6, 2), [5, 7, 9, 11]),
                    (175, "computed", (2, 1), [3, 5, 7, 9, 11, 4, 6, 8, 10, 12]),
                    (218, "fixed", (8, 2), [6, 8, 10, 7, 9, 5])],
    },
    {   # level 3: five rows, tight choices, three groups, the toughest boss
        "length": 280, "boss_hp": 18, "boss_dps": 3, "coins": 10,
        "gates": [(50, [(3, 3, False), (11, 2, True)]),
                  (95, [(4, 2, True), (10, 4, False)]),
                  (140, [(3, 3, True), (11, 2, False)]),
                  (190, [(6, 2, False), (12, 3, True)]),
                  (235, [(4, 2, True), (10, 3, True)])],
        "enemies": [(118, "fixed", (7, 2), [5, 7, 9, 11, 6]),
                    (165, "computed", (2, 2), [3, 5, 7, 9, 11, 4, 6, 8, 10, 12, 5, 9]),
                    (212, "fixed", (10, 2), [4, 6, 8, 10, 12, 5, 7, 9]),
                    (258, "computed", (3, 1), [5, 7, 9, 11, 6, 8, 10])],
    },
]


def obj(id_, name=None, position=None, rotation=None, layer=None, tag=None, components=None, children=None,
        active=None, template=None, scale=None):
    o = {}
    if template:
        o["template"] = template
    o["id"] = id_
    if name:
        o["name"] = name
    if tag:
        o["tag"] = tag
    if layer:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    if position is not None:
        o["position"] = [round(v, 3) for v in position]
    if rotation is not None:
        o["rotation"] = rotation
    if scale is not None:
        o["scale"] = scale
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def trigger(id_, kind, z, height=18.0, depth=1.0):
    return obj(id_, layer="Trigger", position=[0, height / 2 - 1, z], components=[
        {"type": "Trigger", "triggerType": kind},
        {"type": "BoxCollider", "isTrigger": True, "size": [12, height, depth]}])


def level(n, spec):
    L = spec["length"]
    lose_z = L + 35
    land_z = L + 45
    arena_z = land_z + 16
    objects = []

    # Run-up: ground with the start area; the crowd runs along +z to the take-off.
    objects.append(obj("ground", "Ground", [0, 0, 5], layer="Ground", components=[
        {"type": "NavSurface", "size": [12, 40]},
        {"type": "BoxCollider", "size": [12, 1, 40], "center": [0, -0.5, 0]},
        {"type": "Renderer", "mesh": "ground", "color": [0.45, 0.75, 0.4, 1]}]))
    objects.append(obj("start-area", "StartArea", [0, 0.01, -6], components=[
        {"type": "Renderer", "mesh": "startArea", "color": [0.9, 0.9, 0.95, 1]}]))

    # The crowd root and its steering.
    objects.append(obj("crowd", "Crowd", [0, 0, 0], layer="Crowd", tag="Player", components=[
        {"type": "CrowdHart", "SpeedLosePerIndex": 0.1, "MaximumSpeed": 24, "MinimumSpeed": 18,
         "AccelerationLosingPerIndex": 0.5, "MaximumAcceleration": 40, "MinimumAcceleration": 20,
         "SlowingRadiusIncreasePerIndex": 0.05, "MaximumSlowingRadius": 6, "StartSlowDistance": 2,
         "DeltaBetweenMaxAndMin": 1, "AngularSpeedLosePerIndex": 1, "MaximumAngularSpeed": 720,
         "MinimumAngularSpeed": 360, "finalBossYValue": 1.5, "goToBossfightDuration": 1.5,
         "goToBossfightCurve": "easeInOut", "mergeManager": {"ref": "board"}, "maxStickmansCount": 40},
        {"type": "Mover", "SlowSpeed": 3.5, "FastSpeed": 15, "controller": {"ref": "crowd", "component": "SlideController"},
         "MinY": BAND[0], "MaxY": BAND[1], "MaxZDistanceFromPlaner": 3, "MaxYDistanceFromPlaner": 5},
        {"type": "SlideController", "sensetivity": 1},
        {"type": "SphereCollider", "isTrigger": True, "radius": 0.5}]))
    objects.append(obj("input", "InputSystem", components=[{"type": "InputSystem"}]))

    # The flight: a vertical surface in the y-z plane, from the take-off to the landing.
    flight_len = land_z + 4 - FLIGHT_START_Z
    objects.append(obj("flight", "FlightSurface", [0, 7, FLIGHT_START_Z + flight_len / 2], rotation=[0, 0, 90],
                       components=[{"type": "NavSurface", "size": [16, flight_len]}]))
    objects.append(trigger("takeoff", "StartFly", TAKEOFF_Z, height=6))

    # Gates: each row is a pair (or more) side by side at different heights.
    for r, (z, row) in enumerate(spec["gates"]):
        for g, (y, mult, moving) in enumerate(row):
            comps = [{"type": "MultiplierGate", "multiplier": mult}]
            if moving:
                comps.append({"type": "GateMover", "enableYMove": True, "deltaYPos": 2.5, "yMoveDuration": 1.6,
                              "yCurve": "easeInOut"})
            objects.append(obj(f"gate-{r + 1}{'ab'[g]}", f"Gate {r + 1}{'AB'[g]} x{mult}", [0, y - 2, z],
                               template="templates/gate.json", components=comps))

    # Enemy groups: a trigger across the whole band; the enemies wait ahead of it on the flight surface.
    for e, (z, kind, params, heights) in enumerate(spec["enemies"]):
        gid = f"enemies-{e + 1}"
        enemies = []
        for i, y in enumerate(heights):
            enemies.append(obj(f"{gid}-{i + 1}", f"Enemy {i + 1}", [0, y - 6.5, 10 + (i % 3) * 1.2],
                               template="templates/enemy.json", rotation=[0, 180, 0]))
        sizing = {"type": "SmartEnemyGroup", "enemyGroup": {"ref": gid},
                  "enemies": [{"ref": x["id"]} for x in enemies]}
        if kind == "computed":
            sizing.update({"CalculateCount": True, "MaxStickmans": params[0],
                           "StickmansMultiplierBeforeCollision": params[1]})
        else:
            sizing.update({"CalculateCount": False, "StickmansWillCome": params[0], "StickmansWillLeave": params[1]})
        objects.append(obj(gid, f"Enemy group {e + 1}", [0, 6.5, z], layer="Trigger", components=[
            {"type": "EnemyGroup", "TriggerCollider": {"ref": gid, "component": "BoxCollider"}},
            {"type": "BoxCollider", "isTrigger": True, "size": [12, 17, 1]},
            sizing], children=enemies))

    # Coins along the flight, at the heights a player passes.
    for c in range(spec["coins"]):
        z = 40 + c * (L - 40) / max(1, spec["coins"])
        objects.append(obj(f"coin-{c + 1}", f"Coin {c + 1}", [0, 3 + (c * 5) % 9, round(z, 1)], components=[
            {"type": "CoinMove", "_targetTag": "Player"},
            {"type": "SphereCollider", "isTrigger": True, "radius": 0.6},
            {"type": "Renderer", "mesh": "coin", "color": [1, 0.8, 0.1, 1]}]))

    # Before the arena: steering stops, the crowd glides down and lands.
    objects.append(trigger("lose-control", "LoseControl", lose_z))
    objects.append(trigger("landing", "EndFly", land_z))

    # The arena with the boss.
    objects.append(obj("arena", "Arena", [0, 0, arena_z], layer="Ground", components=[
        {"type": "NavSurface", "size": [20, 32]},
        {"type": "BoxCollider", "size": [20, 1, 32], "center": [0, -0.5, 0]},
        {"type": "Renderer", "mesh": "arena", "color": [0.85, 0.8, 0.7, 1]}]))
    objects.append(obj("boss", "Boss", [0, 0, arena_z + 4], rotation=[0, 180, 0], template="templates/boss.json",
                       components=[{"type": "Boss", "startHP": spec["boss_hp"], "damagePerSecond": spec["boss_dps"],
                                    "takeTamagePerSecond": 2, "fightRange": 2.5}]))
    objects.append(obj("confetti", "Confetti", [0, 4, arena_z + 4], components=[
        {"type": "BlowConfettiOnEndLevel", "Confetti": [{"ref": "confetti-left", "component": "ParticleEffect"},
                                                        {"ref": "confetti-right", "component": "ParticleEffect"}]}],
        children=[obj("confetti-left", "ConfettiLeft", [-4, 0, 0], components=[
                      {"type": "ParticleEffect", "duration": 2, "color": [1, 0.3, 0.5, 1], "size": 0.2}]),
                  obj("confetti-right", "ConfettiRight", [4, 0, 0], components=[
                      {"type": "ParticleEffect", "duration": 2, "color": [0.3, 0.6, 1, 1], "size": 0.2}])]))

    # The camera rig: start (the board), game (behind the flying crowd) and end (the arena) cameras.
    def vcam(id_, name, active, follow, offset, look, look_offset, fov):
        return obj(id_, name, active=active, components=[
            {"type": "VirtualCamera", "fieldOfView": fov},
            {"type": "CameraFollow", "target": {"ref": follow}, "followOffset": offset},
            {"type": "CameraLookAt", "target": {"ref": look}, "trackedObjectOffset": look_offset}])
    objects.append(obj("camera-rig", "CameraRig", components=[
        {"type": "VirtualCameraController", "FillingCurve": "linear",
         "cameras": [{"ref": "cam-start"}, {"ref": "cam-game"}, {"ref": "cam-end"}],
         "StartCameraPos": [0, 5, -9], "StartCameraLook": [0, 1, 6],
         "MinCameraPos": [0, 4, -10], "MaxCameraPos": [0, 9, -20],
         "MinCameraLook": [0, 1, 8], "MaxCameraLook": [0, 0, 14],
         "StartGameFov": 60, "MultiplierDeltaFov": 8, "HeightDeltaFov": 10, "MultiplierFovChangingDuration": 2}],
        children=[vcam("cam-start", "StartCamera", True, "board", [0, 9, -9], "board", [0, 0, 2], 55),
                  vcam("cam-game", "GameCamera", False, "crowd", [0, 5, -9], "crowd", [0, 1, 6], 60),
                  vcam("cam-end", "EndCamera", False, "boss", [7, 7, -14], "boss", [0, 1, -4], 55)]))

    # The board (stand-in until the merge board: the units placed at the start).
    objects.append(obj("unit-1", "Unit 1", [0, 0, -4], template="templates/stickman.json"))
    objects.append(obj("board", "Board", [0, 0, -6], components=[
        {"type": "MergeManager", "startUnits": [{"ref": "unit-1"}]}]))
    return {"objects": objects}


def main():
    check = "--check" in sys.argv
    stale = []
    for i, spec in enumerate(LEVELS):
        path = SCENES / f"level{i + 1}.json"
        text = json.dumps(level(i + 1, spec), indent=1) + "\n"
        if check:
            if not path.exists() or path.read_text() != text:
                stale.append(str(path))
        else:
            path.write_text(text)
    if stale:
        print("generated scenes differ from tools/levelgen.py:", *stale, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
