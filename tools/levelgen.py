#!/usr/bin/env python3
"""Writes the level scenes (content/scenes/levelN.json) and the build list from compact level descriptions.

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

CROWD_MAX = 40            # CrowdHart.maxStickmansCount
GATE_SWING = 2.0          # a moving row's gates swing up together by this much
# A row's two gates stand one on the other: every height of the band leads through one of them, at every
# moment of a moving row's swing (the row's gates close each other, so a crowd across the seam takes one).
GATE_VOLUME = 4.0         # height of the gate template's volume, from its object's origin up
GATE_HEIGHT = (BAND[1] - BAND[0] + GATE_SWING) / 2   # each gate of a row, scaled from the template
SPACING = 34.0            # z between two encounters
FIRST_Z = 42.0            # the first encounter, just after take-off

# The campaign, one entry per level, easiest first. An encounter is one of
#   ("row", low, high)         a row of two gates, multipliers of the low and the high gate
#   ("moving", low, high)      the same, swinging up and down
#   ("fixed", n)               an enemy group of n enemies
#   ("computed", max, mult, placed)  a group of mult x (starting crowd - max) enemies, at most `placed`
# A computed group meets only crowds of more than `max` units: smaller ones must have been stopped by an
# earlier fixed group (every group a crowd meets has someone in it). The first fixed group before any gate
# sets the smallest crowd that can win; the boss (health, loss per second) sets how many must land.
LEVELS = [
    {"boss": (18, 3), "theme": (0.45, 0.75, 0.4), "run": [   # 1: gates and one small group
        ("row", 2, 3), ("fixed", 1), ("row", 3, 2), ("row", 2, 4)]},
    {"boss": (24, 3), "theme": (0.55, 0.78, 0.35), "run": [  # 2: a moving row, a second group
        ("row", 3, 2), ("moving", 2, 4), ("fixed", 2), ("row", 2, 3), ("fixed", 4)]},
    {"boss": (30, 3), "theme": (0.75, 0.7, 0.4), "run": [    # 3: more rows, larger groups
        ("row", 2, 3), ("fixed", 1), ("moving", 4, 2), ("row", 2, 3), ("fixed", 5), ("moving", 3, 2),
        ("fixed", 6)]},
    {"boss": (33, 3), "theme": (0.4, 0.65, 0.6), "run": [    # 4: a group before the first gate: two units
        ("fixed", 1), ("row", 2, 3), ("moving", 3, 2), ("fixed", 4), ("row", 2, 4), ("fixed", 6)]},
    {"boss": (36, 3), "theme": (0.7, 0.55, 0.45), "run": [   # 5: the first group sized by the crowd
        ("fixed", 1), ("row", 2, 3), ("moving", 2, 4), ("computed", 1, 2, 8), ("row", 3, 2), ("fixed", 5)]},
    {"boss": (39, 3), "theme": (0.5, 0.5, 0.7), "run": [     # 6: larger groups between the rows
        ("fixed", 1), ("row", 3, 2), ("moving", 4, 2), ("fixed", 8), ("row", 2, 3), ("computed", 1, 3, 10),
        ("moving", 2, 3), ("fixed", 6)]},
    {"boss": (42, 3), "theme": (0.6, 0.7, 0.75), "run": [    # 7: three units to get through the start
        ("fixed", 2), ("row", 2, 3), ("moving", 3, 2), ("computed", 2, 2, 10), ("row", 2, 4), ("fixed", 8),
        ("moving", 3, 2), ("fixed", 8)]},
    {"boss": (45, 3), "theme": (0.75, 0.5, 0.55), "run": [   # 8: two computed groups
        ("fixed", 2), ("row", 2, 3), ("moving", 2, 4), ("fixed", 6), ("moving", 3, 2), ("computed", 2, 3, 12),
        ("row", 2, 3), ("computed", 2, 2, 10), ("moving", 2, 3)]},
    {"boss": (48, 3), "theme": (0.55, 0.72, 0.5), "run": [   # 9: a tougher boss behind a long run
        ("fixed", 2), ("moving", 3, 2), ("row", 2, 4), ("computed", 2, 2, 10), ("moving", 3, 2), ("fixed", 12),
        ("row", 2, 3), ("fixed", 10), ("moving", 2, 3)]},
    {"boss": (51, 3), "theme": (0.65, 0.6, 0.4), "run": [    # 10: four units; every row moves
        ("fixed", 3), ("moving", 2, 3), ("moving", 4, 2), ("fixed", 8), ("moving", 3, 2), ("computed", 3, 2, 12),
        ("moving", 2, 3), ("fixed", 12), ("moving", 3, 2)]},
    {"boss": (54, 3), "theme": (0.45, 0.6, 0.75), "run": [   # 11: groups back to back
        ("fixed", 3), ("row", 2, 3), ("moving", 2, 4), ("fixed", 10), ("computed", 3, 3, 14), ("moving", 3, 2),
        ("row", 2, 3), ("fixed", 12), ("moving", 2, 3)]},
    {"boss": (57, 3), "theme": (0.7, 0.65, 0.55), "run": [   # 12: five units to get through the start
        ("fixed", 4), ("moving", 2, 3), ("row", 3, 2), ("computed", 4, 2, 12), ("moving", 2, 4), ("fixed", 14),
        ("row", 3, 2), ("fixed", 12), ("moving", 2, 3)]},
    {"boss": (60, 3), "theme": (0.5, 0.7, 0.65), "run": [    # 13: ten rows' worth of choices
        ("fixed", 4), ("row", 2, 3), ("moving", 3, 2), ("fixed", 8), ("moving", 2, 4), ("computed", 4, 3, 14),
        ("row", 3, 2), ("fixed", 14), ("moving", 2, 3), ("fixed", 10), ("moving", 3, 2)]},
    {"boss": (63, 3), "theme": (0.75, 0.55, 0.4), "run": [   # 14: larger groups again
        ("fixed", 4), ("moving", 2, 3), ("moving", 4, 2), ("fixed", 16), ("moving", 2, 3), ("computed", 4, 3, 16),
        ("row", 3, 2), ("fixed", 16), ("moving", 2, 3)]},
    {"boss": (66, 3), "theme": (0.55, 0.55, 0.75), "run": [  # 15: six units to get through the start
        ("fixed", 5), ("row", 2, 3), ("moving", 3, 2), ("computed", 5, 2, 14), ("moving", 2, 4), ("fixed", 16),
        ("row", 3, 2), ("fixed", 14), ("moving", 2, 3)]},
    {"boss": (69, 3), "theme": (0.6, 0.75, 0.6), "run": [    # 16: three computed groups
        ("fixed", 5), ("moving", 2, 3), ("row", 4, 2), ("computed", 5, 3, 14), ("moving", 3, 2),
        ("computed", 5, 4, 16), ("row", 2, 3), ("computed", 5, 2, 12), ("moving", 2, 3)]},
    {"boss": (72, 3), "theme": (0.7, 0.6, 0.7), "run": [     # 17: seven units to get through the start
        ("fixed", 6), ("moving", 2, 3), ("moving", 3, 2), ("fixed", 6), ("row", 2, 4), ("computed", 6, 3, 16),
        ("moving", 3, 2), ("fixed", 18), ("row", 2, 3)]},
    {"boss": (75, 3), "theme": (0.5, 0.65, 0.45), "run": [   # 18: the longest run of rows and groups
        ("fixed", 6), ("row", 2, 3), ("moving", 3, 2), ("computed", 6, 2, 14), ("moving", 2, 4), ("fixed", 16),
        ("moving", 3, 2), ("fixed", 14), ("row", 2, 3), ("fixed", 10), ("moving", 3, 2)]},
    {"boss": (78, 3), "theme": (0.75, 0.7, 0.5), "run": [    # 19: eight units to get through the start
        ("fixed", 7), ("moving", 2, 3), ("row", 3, 2), ("computed", 7, 4, 16), ("moving", 2, 4), ("fixed", 12),
        ("row", 3, 2), ("fixed", 10), ("moving", 2, 3)]},
    {"boss": (81, 3), "theme": (0.55, 0.5, 0.6), "run": [    # 20: the toughest boss of all
        ("fixed", 7), ("moving", 3, 2), ("moving", 2, 4), ("fixed", 8), ("row", 3, 2), ("computed", 7, 4, 16),
        ("moving", 2, 3), ("fixed", 12), ("row", 3, 2), ("computed", 7, 2, 10), ("moving", 2, 3)]},
]


def placed_enemies(desc):
    """Every enemy the level places: fixed groups hold exactly theirs, computed groups their most."""
    return sum(e[1] if e[0] == "fixed" else e[3] for e in desc["run"] if e[0] in ("fixed", "computed"))


def surface_capacity(desc):
    """Agents a navigation surface of the level may have to hold at once: the full crowd, every enemy, the boss."""
    return CROWD_MAX + placed_enemies(desc) + 1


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


def level(n, desc):
    run = desc["run"]
    L = FIRST_Z + SPACING * (len(run) - 1) + 40
    capacity = surface_capacity(desc)
    lose_z = L + 35
    land_z = L + 45
    arena_z = land_z + 16
    objects = []

    # Run-up: ground with the start area; the crowd runs along +z to the take-off.
    objects.append(obj("ground", "Ground", [0, 0, 5], layer="Ground", components=[
        {"type": "NavSurface", "size": [12, 40], "maxAgents": capacity},
        {"type": "BoxCollider", "size": [12, 1, 40], "center": [0, -0.5, 0]},
        {"type": "Renderer", "mesh": "ground", "color": [0.45, 0.75, 0.4, 1]},
        {"type": "Floor"}]))
    objects.append(obj("start-area", "StartArea", [0, 0.01, -6], components=[
        {"type": "Renderer", "mesh": "startArea", "color": [0.9, 0.9, 0.95, 1]},
        {"type": "Floor", "shadowTop": 0.01, "shadowHalf": 5.0}]))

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

    # The flight: a vertical surface in the y-z plane, from the take-off to the landing.
    flight_len = land_z + 4 - FLIGHT_START_Z
    objects.append(obj("flight", "FlightSurface", [0, 7, FLIGHT_START_Z + flight_len / 2], rotation=[0, 0, 90],
                       components=[{"type": "NavSurface", "size": [16, flight_len], "maxAgents": capacity}]))
    objects.append(trigger("takeoff", "StartFly", TAKEOFF_Z, height=6))

    # The encounters, SPACING apart. A row is two gates, low and high, one on the other, meeting in the
    # band's middle; a moving row's gates reach down below the band by its swing and swing up together.
    rows = groups = 0
    for k, enc in enumerate(run):
        z = FIRST_Z + k * SPACING
        if enc[0] in ("row", "moving"):
            rows += 1
            low = (BAND[0] - GATE_SWING if enc[0] == "moving" else (BAND[0] + BAND[1]) / 2 - GATE_HEIGHT)
            for g, mult in enumerate([enc[1], enc[2]]):
                other = f"gate-{rows}{'ba'[g]}"
                comps = [{"type": "MultiplierGate", "multiplier": mult,
                          "rowGates": [{"ref": other, "component": "MultiplierGate"}]}]
                if enc[0] == "moving":
                    comps.append({"type": "GateMover", "enableYMove": True, "deltaYPos": GATE_SWING,
                                  "yMoveDuration": 1.6, "yCurve": "easeInOut"})
                objects.append(obj(f"gate-{rows}{'ab'[g]}", f"Gate {rows}{'AB'[g]} x{mult}",
                                   [0, low + g * GATE_HEIGHT, z], scale=[1, GATE_HEIGHT / GATE_VOLUME, 1],
                                   template="templates/gate.json", components=comps))
            continue
        # An enemy group: a trigger across the whole band; the enemies wait ahead of it on the flight surface,
        # and its counter over them.
        groups += 1
        gid = f"enemies-{groups}"
        placed = enc[1] if enc[0] == "fixed" else enc[3]
        enemies = []
        for i in range(placed):
            # Around the middle of the band, so that the count 5 above the highest one stays in view.
            y = 3 + (i * 3 + groups) % 5
            enemies.append(obj(f"{gid}-{i + 1}", f"Enemy {i + 1}", [0, y - 6.5, 10 + (i % 3) * 1.2],
                               template="templates/enemy.json", rotation=[0, 180, 0]))
        sizing = {"type": "SmartEnemyGroup", "enemyGroup": {"ref": gid},
                  "enemies": [{"ref": x["id"]} for x in enemies]}
        if enc[0] == "computed":
            sizing.update({"CalculateCount": True, "MaxStickmans": enc[1], "StickmansMultiplierBeforeCollision": enc[2]})
        else:
            sizing.update({"CalculateCount": False, "StickmansWillCome": enc[1], "StickmansWillLeave": 0})
        label = obj(f"{gid}-counter", "EnemyCounter", [0, 0, 11], layer="UI", components=[
            {"type": "Canvas", "renderMode": "WorldSpace"},
            {"type": "RectTransform", "sizeDelta": [4, 2]}],
            children=[obj(f"{gid}-counter-text", "Count", layer="UI", components=[
                {"type": "RectTransform", "sizeDelta": [4, 2]},
                {"type": "Text", "text": "", "fontSize": 2, "color": [1, 0.55, 0.45, 1]}])])
        objects.append(obj(gid, f"Enemy group {groups}", [0, 6.5, z], layer="Trigger", components=[
            {"type": "EnemyGroup", "TriggerCollider": {"ref": gid, "component": "BoxCollider"}},
            {"type": "BoxCollider", "isTrigger": True, "size": [12, 17, 1]},
            sizing,
            {"type": "EnemyCounter", "counter": {"ref": f"{gid}-counter"},
             "text": {"ref": f"{gid}-counter-text", "component": "Text"}, "group": {"ref": gid}}],
            children=enemies + [label]))

    # The crowd's count over its front unit in flight, larger as the crowd fills. Coins are not placed:
    # they appear where they are earned (CoinDrop on the enemies and the boss).
    objects.append(obj("crowd-counter", "CrowdCounter", [0, 100, 0], layer="UI", components=[
        {"type": "Canvas", "renderMode": "WorldSpace"},
        {"type": "RectTransform", "sizeDelta": [3, 1.2]},
        {"type": "CrowdCounter", "sensetivity": 5, "target": {"ref": "crowd"},
         "counterText": {"ref": "crowd-counter-text", "component": "Text"}},
        {"type": "CounterScaler", "Stats": [[0, 0.8], [1, 1.3]]}],
        children=[obj("crowd-counter-text", "Count", layer="UI", components=[
            {"type": "RectTransform", "anchoredPosition": [0, 2.4], "sizeDelta": [3, 1.2]},
            {"type": "Text", "text": "0", "fontSize": 1, "color": [1, 1, 1, 0]}])]))

    # Before the arena: steering stops, the crowd glides down and lands.
    objects.append(trigger("lose-control", "LoseControl", lose_z))
    objects.append(trigger("landing", "EndFly", land_z))

    # The arena with the boss.
    objects.append(obj("arena", "Arena", [0, 0, arena_z], layer="Ground", components=[
        {"type": "NavSurface", "size": [20, 32], "maxAgents": capacity},
        {"type": "BoxCollider", "size": [20, 1, 32], "center": [0, -0.5, 0]},
        {"type": "Renderer", "mesh": "arena", "color": [0.85, 0.8, 0.7, 1]},
        {"type": "Floor"}]))
    objects.append(obj("boss", "Boss", [0, 0, arena_z + 4], rotation=[0, 180, 0], template="templates/boss.json",
                       components=[{"type": "Boss", "startHP": desc["boss"][0], "damagePerSecond": desc["boss"][1],
                                    "takeTamagePerSecond": 2, "fightRange": 2.5}]))
    objects.append(obj("confetti", "Confetti", [0, 4, arena_z + 4], components=[
        {"type": "BlowConfettiOnEndLevel", "Confetti": [{"ref": "confetti-left", "component": "ParticleEffect"},
                                                        {"ref": "confetti-right", "component": "ParticleEffect"}]}],
        children=[obj("confetti-left", "ConfettiLeft", [-4, 0, 0], components=[
                      {"type": "ParticleEffect", "duration": 2, "color": [1, 0.3, 0.5, 1], "size": 0.2}]),
                  obj("confetti-right", "ConfettiRight", [4, 0, 0], components=[
                      {"type": "ParticleEffect", "duration": 2, "color": [0.3, 0.6, 1, 1], "size": 0.2}])]))

    # Dressing: trees and rocks beside the run-up, clouds along the flight, pillars round the arena.
    theme = desc.get("theme", (0.45, 0.75, 0.4))
    objects[0]["components"][2]["color"] = [theme[0], theme[1], theme[2], 1]
    dressing = []
    for k, (x, z) in enumerate([(-7.5, -12), (7.5, -10), (-8, -2), (8.5, 3), (-7, 9), (7.5, 14), (-9, 18), (9, 20)]):
        h = 1.6 + (k % 3) * 0.5
        dressing.append(obj(f"tree-{k + 1}", f"Tree {k + 1}", [x, 0, z], children=[
            obj(f"tree-{k + 1}-trunk", "Trunk", [0, h / 2, 0], scale=[0.35, h, 0.35], components=[
                {"type": "Renderer", "mesh": "box", "color": [0.45, 0.3, 0.18, 1]}]),
            obj(f"tree-{k + 1}-crown", "Crown", [0, h + 0.7, 0], scale=[1.8, 1.8, 1.8], components=[
                {"type": "Renderer", "mesh": "sphere", "color": [theme[0] * 0.6, theme[1] * 0.75, theme[2] * 0.55, 1]}])]))
    for k, (x, z, sz) in enumerate([(-6.5, -6, 0.8), (6.8, 6, 1.1), (-6.2, 15, 0.6), (6.4, -14, 0.9)]):
        dressing.append(obj(f"rock-{k + 1}", f"Rock {k + 1}", [x, sz * 0.4, z], rotation=[0, 25 * k, 8],
                            scale=[sz * 1.4, sz * 0.8, sz], components=[
                                {"type": "Renderer", "mesh": "box", "color": [0.55, 0.55, 0.58, 1]}]))
    for k in range(int(L / 30)):
        z = 40 + k * 30
        x = (-14 if k % 2 else 14) + (k % 3) * 2
        dressing.append(obj(f"cloud-{k + 1}", f"Cloud {k + 1}", [x, 9 + (k * 7) % 8, z], children=[
            obj(f"cloud-{k + 1}-a", "Puff", [0, 0, 0], scale=[4, 2.2, 3], components=[
                {"type": "Renderer", "mesh": "sphere", "color": [1, 1, 1, 0.95]}]),
            obj(f"cloud-{k + 1}-b", "Puff", [2.4, -0.3, 0.5], scale=[3, 1.7, 2.4], components=[
                {"type": "Renderer", "mesh": "sphere", "color": [0.96, 0.97, 1, 0.95]}])]))
    for k, (x, dz) in enumerate([(-9, -12), (9, -12), (-9, 12), (9, 12)]):
        dressing.append(obj(f"pillar-{k + 1}", f"Pillar {k + 1}", [x, 2, arena_z + dz], scale=[1.2, 4, 1.2], components=[
            {"type": "Renderer", "mesh": "box", "color": [0.8, 0.72, 0.6, 1]}]))
    objects.append(obj("dressing", "Dressing", children=dressing))

    # The camera rig: start (the board), game (behind the flying crowd) and end (the arena) cameras. The game
    # camera flies a little to one side, clear of the gates' frames (x within 2 of the track's middle):
    # straight behind the crowd it would pass through the gate above or below.
    def vcam(id_, name, active, follow, offset, look, look_offset, fov):
        return obj(id_, name, active=active, components=[
            {"type": "VirtualCamera", "fieldOfView": fov},
            {"type": "CameraFollow", "target": {"ref": follow}, "followOffset": offset},
            {"type": "CameraLookAt", "target": {"ref": look}, "trackedObjectOffset": look_offset}])
    objects.append(obj("camera-rig", "CameraRig", components=[
        {"type": "VirtualCameraController", "FillingCurve": "linear",
         "cameras": [{"ref": "cam-start"}, {"ref": "cam-game"}, {"ref": "cam-end"}],
         # Aimed well ahead of the crowd: from the side the camera flies on, a nearer aim swings the view
         # across the track, and on a tall phone (a narrower picture) the next gates' labels leave the left
         # edge, or sit under the level label in the run-up.
         "StartCameraPos": [-2, 6, -11], "StartCameraLook": [0, 3, 14],
         "MinCameraPos": [-5, 3, -15], "MaxCameraPos": [-6, 8, -24],
         "MinCameraLook": [0, 2, 6], "MaxCameraLook": [0, 1, 6],
         "StartGameFov": 60, "MultiplierDeltaFov": 8, "HeightDeltaFov": 10, "MultiplierFovChangingDuration": 2}],
        children=[vcam("cam-start", "StartCamera", True, "board", [0, 9, -9], "board", [0, 0, 2], 55),
                  vcam("cam-game", "GameCamera", False, "crowd", [-2, 6, -11], "crowd", [0, 3, 14], 60),
                  # Straight on and a little above: the boss's bar stands clear in the middle of the screen,
                  # away from the counters in the corners.
                  vcam("cam-end", "EndCamera", False, "boss", [0, 6, -16], "boss", [0, 3, -3], 55)]))

    # The merge board: 9 plates in a 3 x 3 grid before the start line, and the surface a held unit is
    # dragged over. Units restored from the save stand on the plates.
    plates = []
    for i in range(9):
        col, row = i % 3, i // 3
        plates.append(obj(f"plate-{i + 1}", f"Plate {i + 1}", [(col - 1) * 1.7, 0.02, (1 - row) * 1.7], layer="MergePlate",
                          components=[{"type": "MergePlate", "posOffset": [0, 0.05, 0]},
                                      {"type": "BoxCollider", "isTrigger": True, "size": [1.5, 0.1, 1.5]},
                                      {"type": "Renderer", "mesh": "plate", "color": [0.35, 0.55, 0.95, 1]},
                                      {"type": "Floor", "topAligned": False, "shadowTop": 0.5, "shadowHalf": 0.5}]))
    plates.append(obj("drag-surface", "DragSurface", [0, 0, 0], layer="MergeDrag", components=[
        {"type": "BoxCollider", "isTrigger": True, "size": [12, 0.05, 10]}]))
    objects.append(obj("board", "Board", [0, 0, -7], components=[
        # A unit is picked up and dropped on by its body (on the Crowd layer) as well as by its plate.
        {"type": "MergeManager", "mergePlateLayerMask": ["MergePlate"], "holdMask": ["MergeDrag"],
         "unitLayerMask": ["Crowd"],
         "peopleUpCoef": 1.0, "Sensetivity": 12, "peopleMoveClampValue": [3.2, 2.8],
         "plates": [{"ref": p["id"]} for p in plates[:9]],
         "MergeParticleTemplate": {"prefab": "templates/merge-effect.json", "component": "ParticleEffect"}}],
        children=plates))
    return {"objects": objects}


def rect(id_, name, anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5), components=None,
         children=None, active=None, tag=None, stretch=False):
    rt = {"type": "RectTransform", "anchorMin": [0, 0] if stretch else list(anchor),
          "anchorMax": [1, 1] if stretch else list(anchor), "pivot": list(pivot),
          "anchoredPosition": list(pos), "sizeDelta": [0, 0] if stretch else list(size)}
    return obj(id_, name, layer="UI", tag=tag, active=active, components=[rt] + (components or []), children=children)


def label(id_, text, size=64, color=(1, 1, 1, 1), box=(600, 110), pos=(0, 0), anchor=(0.5, 0.5), align="MiddleCenter"):
    return rect(id_, id_, anchor=anchor, pos=pos, size=box, components=[
        {"type": "Text", "text": text, "fontSize": size, "color": list(color), "alignment": align}])


def image(id_, name, color, sprite="rounded", **kw):
    comps = [{"type": "Image", "sprite": sprite, "color": list(color)}] + kw.pop("components", [])
    return rect(id_, name, components=comps, **kw)


TAP = {"ref": "sounds", "component": "GameSounds", "method": "PlayTap"}


# Labels on the bright buttons: dark ink keeps them at 4.5:1 or more against the button (white on green,
# yellow or red reads at 1.5 to 3.3:1).
INK = (0.08, 0.1, 0.16, 1)
# The backing of the icon controls over the 3D scene: a white icon on it reads over a bright sky as well.
BACKING = (0.1, 0.13, 0.22, 0.85)


def button(id_, name, color, binding=None, text=None, text_size=60, sprite="rounded", extra=None, text_color=(1, 1, 1, 1),
           **kw):
    comps = [{"type": "Image", "sprite": sprite, "color": list(color)}, {"type": "Button"}]
    # Every button of the screen layer clicks audibly (the bindings are in the persistent scene, as the sounds are).
    comps[1]["onClick"] = ([binding] if binding else []) + [TAP]
    comps += extra or []
    children = kw.pop("children", [])
    if text:
        children = [label(f"{id_}-label", text, size=text_size, box=kw.get("size", (300, 120)), color=text_color)] + children
    return rect(id_, name, components=comps, children=children, **kw)


def persistent():
    dark = (0.05, 0.07, 0.12, 0.82)
    yellow = (1.0, 0.78, 0.15, 1)
    green = (0.3, 0.8, 0.35, 1)
    screen = rect("canvas", "Canvas", stretch=True, components=[
        {"type": "Canvas", "sortingOrder": 0, "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5},
        {"type": "MenuUI", "settingsUI": {"ref": "settings"}, "winUI": {"ref": "win"}, "loseUI": {"ref": "lose"},
         "levelUI": {"ref": "level-screen"}, "coinsUI": {"ref": "coins"},
         "blackImage": {"ref": "overlay", "component": "Image"},
         "loadFailedText": {"ref": "load-failed", "component": "Text"},
         "restartButton": {"ref": "restart", "component": "Button"}}],
        children=[
            # The in-level screen: level label, restart, coins, settings.
            rect("level-screen", "LevelScreen", stretch=True, components=[
                {"type": "LevelUI", "levelText": {"ref": "level-label", "component": "Text"}, "levelFormat": "Level {0}"}],
                children=[
                    # Narrow enough to keep clear of the coin box on the narrowest canvas (966 wide at 20:9).
                    label("level-label", "Level 1", size=64, anchor=(0.5, 1), pos=(0, -120), box=(360, 120)),
                    button("restart", "RestartButton", BACKING, anchor=(0, 1), pos=(100, -120), size=(120, 120),
                           binding={"ref": "level-screen", "component": "LevelUI", "method": "Restart"},
                           children=[image("restart-icon", "RestartIcon", (1, 1, 1, 1), sprite="restart", size=(96, 96))]),
                    rect("coins", "CoinUI", tag="CoinUI", anchor=(1, 1), pos=(-170, -120), size=(260, 110), components=[
                        {"type": "CoinsForm", "coinsCount": {"ref": "coins-text", "component": "Text"}}],
                        children=[image("coins-back", "CoinsBack", dark, stretch=True),
                                  image("coin-icon", "CoinIcon", yellow, sprite="coin", anchor=(0, 0.5), pos=(55, 0),
                                        size=(76, 76)),
                                  # Beside the icon, with room for four digits.
                                  label("coins-text", "0", size=52, anchor=(0.5, 0.5), pos=(46, 0), box=(164, 100))]),
                    rect("settings", "Settings", stretch=True, components=[
                        {"type": "SettingsUI", "soundOn": "soundOn", "soundOff": "soundOff",
                         "vibrationOn": "vibrationOn", "vibrationOff": "vibrationOff",
                         "soundButton": {"ref": "sound-button", "component": "Button"},
                         "vibrationButton": {"ref": "vibration-button", "component": "Button"},
                         "underlayImage": {"ref": "settings-underlay", "component": "Image"},
                         "settings": {"ref": "settings-button", "component": "Image"},
                         "sound": {"ref": "sound-icon", "component": "Image"},
                         "vibration": {"ref": "vibration-icon", "component": "Image"}}],
                        children=[
                            image("settings-underlay", "SettingsUnderlay", (0.05, 0.07, 0.12, 0), anchor=(0, 1),
                                  pos=(100, -440), size=(150, 300)),
                            button("settings-button", "SettingsButton", BACKING, anchor=(0, 1),
                                   pos=(100, -260), size=(120, 120),
                                   binding={"ref": "settings", "component": "SettingsUI", "method": "OnClickOnSettings"},
                                   children=[image("settings-icon", "SettingsIcon", (1, 1, 1, 1), sprite="gear",
                                                   size=(96, 96))]),
                            # Their alphas fade with the panel; the colours are what shows once it is open.
                            button("sound-button", "SoundButton", (0.2, 0.27, 0.42, 0), anchor=(0, 1), pos=(100, -400),
                                   size=(110, 110),
                                   binding={"ref": "settings", "component": "SettingsUI", "method": "OnSoundClick"},
                                   children=[image("sound-icon", "SoundIcon", (1, 1, 1, 0), sprite="soundOn",
                                                   stretch=True)]),
                            button("vibration-button", "VibrationButton", (0.2, 0.27, 0.42, 0), anchor=(0, 1), pos=(100, -530),
                                   size=(110, 110), active=False,
                                   binding={"ref": "settings", "component": "SettingsUI", "method": "OnVibrationClick"},
                                   children=[image("vibration-icon", "VibrationIcon", (1, 1, 1, 0), sprite="vibrationOn",
                                                   stretch=True)])])]),
            # The start panel: buy a unit (price on the button) and start the run.
            rect("start-panel", "StartPanel", stretch=True, components=[
                {"type": "CanvasGroup", "alpha": 1},
                {"type": "StartGameUI", "ButtonBuyUnit": {"ref": "buy", "component": "Button"},
                 "ButtonStartGame": {"ref": "start", "component": "Button"},
                 "ButtonCanvasGroup": {"ref": "buy", "component": "CanvasGroup"},
                 "CostText": {"ref": "cost-text", "component": "Text"},
                 "canvasGroup": {"ref": "start-panel", "component": "CanvasGroup"}}],
                children=[
                    button("buy", "ButtonBuyUnit", green, anchor=(0.5, 0), pos=(-240, 250), size=(400, 190),
                           binding={"ref": "start-panel", "component": "StartGameUI", "method": "BuyUnit"},
                           extra=[{"type": "CanvasGroup", "alpha": 1},
                                  {"type": "Canvas", "sortingOrder": 20, "overrideSorting": False}],
                           children=[label("buy-label", "+ UNIT", size=58, pos=(0, 35), box=(380, 80), color=INK),
                                     image("cost-coin", "CostCoin", yellow, sprite="coin", pos=(-60, -40), size=(56, 56)),
                                     label("cost-text", "5", size=56, pos=(30, -40), box=(200, 70), color=INK)]),
                    button("start", "ButtonStartGame", yellow, text="START", text_size=70, text_color=INK, anchor=(0.5, 0),
                           pos=(240, 250), size=(400, 190),
                           binding={"ref": "start-panel", "component": "StartGameUI", "method": "StartGame"})]),
            # The flight hint.
            rect("fly-hint", "FlyHint", stretch=True, components=[
                {"type": "CanvasGroup", "alpha": 0, "interactable": False, "blocksRaycasts": False},
                {"type": "FlyTutorial", "tutor": {"ref": "fly-hint", "component": "CanvasGroup"},
                 "showHideDuration": 1, "DelayBeforeShow": 2}],
                children=[image("fly-hint-back", "FlyHintBack", dark, anchor=(0.5, 0), pos=(0, 330), size=(860, 170)),
                          label("fly-hint-text", "Slide up and down to steer", size=52, anchor=(0.5, 0), pos=(0, 330),
                                box=(820, 150))]),
            # The merge tutorial of the second level: dims the screen but for the buy button.
            rect("merge-tutorial", "MergeTutorial", stretch=True, components=[
                {"type": "MergeTutorial", "ButtonCanvas": {"ref": "buy", "component": "Canvas"},
                 "TutorialObjects": {"ref": "merge-tutorial-content"}, "BlackBG": {"ref": "merge-tutorial-dim"}}],
                children=[
                    rect("merge-tutorial-dim", "BlackBG", stretch=True, active=False, components=[
                        {"type": "Canvas", "sortingOrder": 10, "overrideSorting": True},
                        {"type": "Image", "sprite": "", "color": [0, 0, 0, 0.7]}]),
                    rect("merge-tutorial-content", "TutorialObjects", stretch=True, active=False, components=[
                        {"type": "Canvas", "sortingOrder": 30, "overrideSorting": True}],
                        # At the foot of the screen, over the dimmed start panel: the board's units stay in
                        # sight. The lines are broken by hand to fit the narrowest screen (966 wide at 20:9).
                        children=[image("merge-tutorial-card", "Card", dark, anchor=(0.5, 0), pos=(0, 260),
                                        size=(900, 420)),
                                  label("merge-tutorial-text", "Drag a unit onto one\nof the same colour\nto merge them",
                                        size=48, anchor=(0.5, 0), pos=(0, 360), box=(860, 200)),
                                  button("merge-tutorial-ok", "ButtonGotIt", green, text="GOT IT", text_color=INK,
                                         anchor=(0.5, 0),
                                         pos=(0, 150), size=(340, 120),
                                         binding={"ref": "merge-tutorial", "component": "MergeTutorial",
                                                  "method": "CompleteTutorial"})])]),
            # Win and lose screens.
            rect("win", "WinScreen", stretch=True, active=False, components=[
                {"type": "CanvasGroup", "alpha": 0},
                {"type": "WinUI", "fadeTime": 0.25, "button": {"ref": "continue", "component": "Button"},
                 "coinTextFormat": "+{0}", "coinText": {"ref": "win-reward", "component": "Text"}}],
                children=[image("win-back", "WinBack", dark, sprite="", stretch=True),
                          label("win-title", "LEVEL COMPLETE", size=96, pos=(0, 330), box=(1000, 160)),
                          image("win-coin", "WinCoin", yellow, sprite="coin", pos=(-110, 120), size=(110, 110)),
                          label("win-reward", "+5", size=96, pos=(60, 120), box=(300, 140)),
                          button("continue", "ContinueButton", green, text="CONTINUE", text_size=66, text_color=INK,
                                 pos=(0, -200),
                                 size=(560, 190), binding={"ref": "win", "component": "WinUI", "method": "Hide"})]),
            rect("lose", "LoseScreen", stretch=True, active=False, components=[
                {"type": "CanvasGroup", "alpha": 0},
                {"type": "LoseUI", "fadeTime": 0.25, "button": {"ref": "retry", "component": "Button"},
                 "title": {"ref": "lose-title", "component": "Text"}, "bossWonText": "THE BOSS WON",
                 "lostInFlightText": "THE ENEMIES WON", "coinTextFormat": "+{0}",
                 "coinText": {"ref": "lose-reward", "component": "Text"}}],
                children=[image("lose-back", "LoseBack", dark, sprite="", stretch=True),
                          # Sized for the longer of its two titles on the narrowest canvas (966 wide at 20:9).
                          label("lose-title", "THE BOSS WON", size=80, pos=(0, 330), box=(900, 140)),
                          image("lose-coin", "LoseCoin", yellow, sprite="coin", pos=(-110, 120), size=(110, 110)),
                          label("lose-reward", "+1", size=96, pos=(60, 120), box=(300, 140)),
                          button("retry", "RetryButton", (0.95, 0.35, 0.3, 1), text="TRY AGAIN", text_size=66, text_color=INK,
                                 pos=(0, -200), size=(560, 190),
                                 binding={"ref": "lose", "component": "LoseUI", "method": "Hide"})]),
            # The black overlay over level loading (fades out when a level is ready).
            image("overlay", "BlackOverlay", (0, 0, 0, 1), sprite="", stretch=True, children=[
                # Shown by the menu when a level could not be loaded (the game goes on to the next one).
                dict(label("load-failed", "This level could not be loaded", size=60, box=(1000, 160)),
                     active=False)]),
        ])
    developer = rect("developer", "DeveloperTools", stretch=True, active=False, components=[
        {"type": "Canvas", "sortingOrder": 50, "overrideSorting": True}],
        children=[
            rect("qa", "QAConsole", stretch=True, components=[
                {"type": "QAConsole", "showQAConsoleButton": {"ref": "qa-toggle", "component": "Button"},
                 "qaPanel": {"ref": "qa-panel"}, "levelInputField": {"ref": "qa-input", "component": "InputField"},
                 "loadLevelButton": {"ref": "qa-load", "component": "Button"},
                 "statusText": {"ref": "qa-status", "component": "Text"}}],
                children=[
                    button("qa-toggle", "QAToggle", (0.2, 0.2, 0.2, 0.8), text="QA", text_size=40, anchor=(1, 0),
                           pos=(-90, 90), size=(120, 90)),
                    rect("qa-panel", "QAPanel", anchor=(0.5, 0.5), size=(700, 420), active=False, children=[
                        image("qa-back", "QABack", dark, stretch=True),
                        rect("qa-input", "QAInput", pos=(0, 90), size=(500, 110), components=[
                            {"type": "Image", "sprite": "rounded", "color": [1, 1, 1, 1]},
                            {"type": "InputField", "textComponent": {"ref": "qa-input-text", "component": "Text"}}],
                            children=[label("qa-input-text", "", size=56, color=(0, 0, 0, 1), box=(480, 100))]),
                        button("qa-load", "QALoad", (0.3, 0.8, 0.35, 1), text="LOAD", text_size=50, pos=(0, -40),
                               size=(300, 100)),
                        label("qa-status", "", size=36, pos=(0, -150), box=(680, 80), color=(1, 0.6, 0.5, 1))])]),
            label("fps", "60", size=40, anchor=(0, 0), pos=(80, 60), box=(140, 60), color=(0.6, 1, 0.6, 1)),
            rect("fps-counter", "FPSCounter", components=[
                {"type": "FPSCounter", "counterText": {"ref": "fps", "component": "Text"}}])])
    return {"objects": [
        obj("game", "Game", components=[
            {"type": "GameC", "coinRewardPerLevel": 5,
             "MergeData": {"prefab": "data/merge-data.json", "component": "MergeData"}},
            {"type": "LevelsController"},
            {"type": "SceneLevelsProvider", "activateNewScene": True}]),
        obj("save", "SaveLoadSystem", components=[{"type": "SaveLoadSystem", "saveDelay": 1}]),
        obj("main-camera", "Main Camera", [0, 8, -12], tag="MainCamera", components=[
            {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 600},
            {"type": "CameraBrain", "blendTime": 0.6}]),
        obj("tutorials", "Tutorials", components=[{"type": "TutorialController", "tutorialItems": []}]),
        obj("sounds", "Sounds", components=[
            {"type": "GameSounds", "effectsVolume": 0.8, "musicVolume": 0.45, "maxHits": 3, "hitWindow": 0.1}]),
        # The touch input of the screen area lives as long as the game, so the flight hint finds it at once.
        obj("input", "InputSystem", components=[{"type": "InputSystem"}]),
        screen,
        developer,
    ]}


def main():
    check = "--check" in sys.argv
    stale = []
    scenes = [(SCENES / "persistent.json", persistent())]
    scenes += [(SCENES / f"level{i + 1}.json", level(i + 1, desc)) for i, desc in enumerate(LEVELS)]
    # The build list: the persistent scene at index 0, then every level in campaign order.
    scenes.append((ROOT / "content" / "build.json",
                   {"scenes": ["scenes/persistent.json"] + [f"scenes/level{i + 1}.json" for i in range(len(LEVELS))]}))
    for path, scene in scenes:
        text = json.dumps(scene, indent=1) + "\n"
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
