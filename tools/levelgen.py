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

TAKEOFF_Z = 8.0           # take-off trigger: the crowd leaves the ground about 3 s after the start
FLIGHT_START_Z = 4.0      # where the vertical flight surface begins
BAND = (0.5, 14.0)        # the crowd root's height band in flight (Mover.MinY, MaxY)
RUN_UP_SPEED = 5.0        # Mover.SlowSpeed: the run to the take-off

CROWD_MAX = 40            # CrowdHart.maxStickmansCount
GATE_VOLUME = 4.0         # height of the gate template's volume, from its object's origin up
GATE_SWING = 2.0          # a moving row's gates swing up together by this much unless the row says otherwise
# A row's gates stand one on another: every height of the band leads through one of them, at every moment of
# a moving row's swing (the row's gates close each other, so a crowd across a seam takes one).
SPACING = 34.0            # z between two encounters unless the level says otherwise
FIRST_Z = 30.0            # the first encounter, once the crowd is in the air
AFTER_LAST = 30.0         # flight from the last encounter to the lose-control trigger
# The time a level takes no input: the run-up to the take-off and, after the lose-control trigger, the glide,
# the landing and the run to the boss (seconds), then the boss fight. The flight, at about FLIGHT_SPEED
# units a second, lasts at least twice that: steering fills two thirds of a level or more.
# (Measured by the sweep: the crowd does not steer while it fights a group either, and the later levels'
# larger groups take longer.)
IDLE_BEFORE = 3.1
FLIGHT_SPEED = 12.9


def idle_after(fight):
    return min(8.0, 3.0 + fight)
BOSS_LOSS = 3.0           # Boss.damagePerSecond: a fight of s seconds has 3 s of health
BOSS_STEPS = 2            # Boss.takeTamagePerSecond

# Heights of an enemy group's trigger volume (and of its enemies, inside it): across the whole band, or a
# part of it that a crowd flies over, under or around.
GROUP_HEIGHTS = {"all": (-2.0, 15.0), "low": (-2.0, 4.5), "high": (9.5, 16.0)}


# Encounters, in the order the crowd meets them:
def R(*mults):
    """A row of gates standing one on another, multipliers from the lowest gate up (two or three)."""
    return ("row", list(mults), 0.0, 0.0)


def M(*mults, swing=GATE_SWING, dur=1.6):
    """A row whose gates swing up and down together by `swing` over `dur` seconds: its best gate moves."""
    return ("moving", list(mults), swing, dur)


def G(n, where="all"):
    """An enemy group of n enemies, its volume at a height of GROUP_HEIGHTS."""
    return ("fixed", n, where)


def C(most, mult, placed, where="all"):
    """A group of mult x (starting crowd - most) enemies, at most `placed`: sized by the crowd the player
    brings. Only crowds of more than `most` units may meet it (smaller ones were stopped by a fixed group
    before it): every group a crowd meets has someone in it."""
    return ("computed", most, mult, placed, where)


def GAP(dz=20.0):
    """More flight before the next encounter: room to climb back to the good gate after a group."""
    return ("gap", dz)


# Each chapter of five levels has a look of its own: sky, land far below, ground, track and arena colours,
# and dressing.
CHAPTERS = [
    {"name": "meadow", "sky": ((0.30, 0.56, 0.93), (0.80, 0.90, 0.99)), "land": (0.50, 0.70, 0.52),
     "ground": (0.45, 0.75, 0.40), "start": (0.90, 0.90, 0.95), "arena": (0.85, 0.80, 0.70),
     "cloud": (1.0, 1.0, 1.0), "props": "windmills"},
    {"name": "desert", "sky": ((0.85, 0.55, 0.30), (0.99, 0.88, 0.66)), "land": (0.82, 0.66, 0.42),
     "ground": (0.90, 0.76, 0.48), "start": (0.98, 0.92, 0.78), "arena": (0.80, 0.55, 0.35),
     "cloud": (1.0, 0.93, 0.82), "props": "cacti"},
    {"name": "snow", "sky": ((0.55, 0.70, 0.85), (0.93, 0.96, 1.00)), "land": (0.88, 0.92, 0.96),
     "ground": (0.95, 0.97, 1.00), "start": (0.70, 0.82, 0.95), "arena": (0.78, 0.85, 0.92),
     "cloud": (0.92, 0.95, 1.0), "props": "pines"},
    {"name": "dusk", "sky": ((0.35, 0.22, 0.50), (0.98, 0.62, 0.45)), "land": (0.45, 0.32, 0.42),
     "ground": (0.55, 0.40, 0.45), "start": (0.98, 0.80, 0.55), "arena": (0.62, 0.42, 0.40),
     "cloud": (1.0, 0.75, 0.65), "props": "lanterns"},
    {"name": "night", "sky": ((0.04, 0.06, 0.18), (0.20, 0.26, 0.48)), "land": (0.10, 0.14, 0.26),
     "ground": (0.20, 0.26, 0.42), "start": (0.55, 0.85, 0.95), "arena": (0.28, 0.30, 0.48),
     "cloud": (0.55, 0.60, 0.80), "props": "rings"},
    {"name": "storm", "sky": ((0.22, 0.22, 0.26), (0.58, 0.52, 0.50)), "land": (0.30, 0.20, 0.18),
     "ground": (0.42, 0.30, 0.26), "start": (0.95, 0.45, 0.25), "arena": (0.45, 0.28, 0.24),
     "cloud": (0.45, 0.45, 0.50), "props": "debris"},
]

# The campaign, one entry per level, easiest first: what the level adds or combines (its idea), the boss
# (seconds its health lasts, kicks a second), the z between two encounters, and the encounters. The
# smallest board that can win rises from one unit to eight or nine; a crowd that never steers flies along
# the bottom of the band, through the poor lowest gates and into the low groups.
LEVELS = [
    # Meadow
    {"idea": "rows of two gates: take the better one, low or high", "boss": (3, 1), "spacing": 40,
     "run": [R(2, 1), G(1), R(1, 2), GAP(), R(1, 3)]},
    {"idea": "a moving row: the seam between its gates swings", "boss": (3, 1), "spacing": 40,
     "run": [R(1, 2), M(2, 1), G(2), GAP(), R(1, 4)]},
    {"idea": "a group low over the track: fly over it", "boss": (3.5, 1), "spacing": 40,
     "run": [R(1, 2), G(3, "low"), R(2, 1), G(1), GAP(), M(1, 3)]},
    {"idea": "a fixed group the crowd must meet, two units to win", "boss": (3.5, 1.5), "spacing": 40,
     "run": [R(1, 2), M(1, 2), G(3), GAP(), R(1, 3), G(2)]},
    {"idea": "a row of three gates at three heights", "boss": (4, 1.5), "spacing": 40,
     "run": [R(1, 2), G(2, "low"), R(1, 1, 2), G(2), GAP(), R(1, 2, 3), G(2)]},
    # Desert
    {"idea": "a group sized by the crowd, behind a fixed group that stops the smallest", "boss": (4, 1.5),
     "spacing": 38, "run": [R(1, 2), M(2, 1), G(4), GAP(), C(1, 2, 16), R(1, 3), G(2)]},
    {"idea": "a poor gate beside a good one, all three swinging wide", "boss": (4.5, 1.5), "spacing": 38,
     "run": [R(2, 1), G(2, "high"), GAP(), M(1, 1, 2, swing=3), G(10), C(2, 1, 8), R(1, 2), GAP(), R(1, 3)]},
    {"idea": "gaps after the groups: time to climb back to the good gate", "boss": (5, 1.5), "spacing": 36,
     "run": [R(1, 2), G(3, "low"), R(2, 1), G(9), GAP(30), C(2, 2, 14), M(1, 2), GAP(30), R(1, 3), G(3)]},
    {"idea": "a faster swing over a wider range", "boss": (5, 2), "spacing": 36,
     "run": [R(1, 2), M(1, 2, swing=3, dur=1), G(9), C(2, 2, 14), R(1, 3), G(4, "low"), GAP(),
             M(1, 2, swing=3, dur=1), G(4)]},
    {"idea": "a longer flight with groups at both heights", "boss": (5.5, 2), "spacing": 34,
     "run": [R(1, 2), G(3, "high"), R(2, 1), G(12), GAP(), C(3, 2, 12), M(1, 3), G(4, "low"), GAP(),
             R(1, 2, 3), G(5)]},
    # Snow
    {"idea": "groups high in the air: dive under them", "boss": (6, 2), "spacing": 34,
     "run": [R(1, 2), G(4, "high"), M(1, 2), G(12), C(3, 2, 12), R(1, 3), G(6, "high"), GAP(), R(1, 3), G(6)]},
    {"idea": "rows of three with the best gate in the middle", "boss": (6, 2), "spacing": 34,
     "run": [R(1, 2, 1), G(4, "low"), R(1, 1, 2), G(12), GAP(), C(3, 3, 18), GAP(), R(1, 3, 2), R(2, 3, 1),
             G(8)]},
    {"idea": "a short flight and a hard boss", "boss": (7, 2), "spacing": 40,
     "run": [R(1, 2), M(2, 1), G(16), C(4, 2, 10), R(1, 3), GAP(), R(1, 3), G(6)]},
    {"idea": "a group low, then one high: over the first, under the second", "boss": (7, 2), "spacing": 34,
     "run": [R(1, 2), G(4, "high"), M(1, 2), G(16), C(4, 2, 10), R(1, 3), G(6, "high"), GAP(), M(1, 3, swing=3),
             G(8)]},
    {"idea": "every row moves, each at its own pace", "boss": (7.5, 2), "spacing": 34,
     "run": [M(1, 2, dur=1.2), M(2, 1, dur=2), G(16), C(4, 2, 10), M(1, 3, dur=0.9), G(5, "low"), GAP(),
             M(1, 3, swing=3, dur=1.4), G(8)]},
    # Dusk
    {"idea": "a group sized by the crowd right after the first fixed one", "boss": (8, 2), "spacing": 34,
     "run": [R(1, 2), M(2, 1), G(16), C(4, 2, 10), R(1, 3), G(5, "high"), GAP(), R(1, 2, 3), G(10)]},
    {"idea": "three gates swinging: the best one climbs", "boss": (8, 2), "spacing": 34,
     "run": [R(1, 2), M(2, 1), G(20), GAP(), C(5, 2, 8), M(1, 2, 3, swing=3), G(5, "low"), R(1, 3), G(10)]},
    {"idea": "long gaps between the rows, groups at both heights", "boss": (8.5, 2), "spacing": 34,
     "run": [R(1, 2), G(5, "low"), M(2, 1), G(20), GAP(40), C(5, 2, 8), R(1, 3), G(6, "high"), GAP(40),
             R(1, 3), G(12)]},
    {"idea": "the poor gate on top of the good one", "boss": (9, 2), "spacing": 34,
     "run": [R(2, 1), M(1, 2), G(20), C(5, 2, 8), R(3, 1), G(6, "high"), GAP(), M(3, 1, swing=3), G(12)]},
    {"idea": "the longest flight so far", "boss": (9, 2), "spacing": 34,
     "run": [R(1, 2), G(5, "high"), M(2, 1), G(20), C(5, 3, 12), R(1, 3), G(6, "low"), GAP(), M(1, 2),
             G(6, "high"), GAP(), R(1, 2, 3), G(12)]},
    # Night
    {"idea": "the first group waits behind two rows: seven to get through", "boss": (9.5, 1.6), "spacing": 34,
     "run": [R(1, 2), M(2, 1), G(24), R(1, 3), C(6, 1, 8), G(6, "low"), GAP(), M(1, 3, swing=3), G(14)]},
    {"idea": "rows of three, the best gate at the top and moving", "boss": (9.5, 1.6), "spacing": 34,
     "run": [R(1, 1, 2), M(1, 2), G(24), GAP(), M(1, 1, 3, swing=3), C(6, 2, 16), G(6, "high"), R(1, 1, 3),
             G(14)]},
    {"idea": "a short flight with everything close together", "boss": (10, 1.8), "spacing": 28,
     "run": [R(1, 2), M(2, 1), G(24), R(1, 3), G(6, "high"), C(6, 1, 8), R(1, 3), G(12)]},
    {"idea": "groups low and high around each row", "boss": (10.5, 1.6), "spacing": 34,
     "run": [R(1, 2), G(6, "low"), M(2, 1), G(6, "high"), G(24), R(1, 3), G(8, "low"), C(6, 2, 16), GAP(),
             M(1, 3), G(8, "low"), G(14)]},
    {"idea": "eight units to get through the start", "boss": (10.5, 1.6), "spacing": 34,
     "run": [R(1, 2), M(2, 1), G(28), R(1, 3), C(7, 1, 8), G(8, "high"), GAP(), R(1, 2, 3), G(14)]},
    # Storm
    {"idea": "a fast swing on the last row", "boss": (11, 1.4), "spacing": 34,
     "run": [R(1, 2), M(2, 1), G(28), R(1, 3), C(7, 2, 16), G(8, "low"), GAP(), M(1, 3, swing=3, dur=0.8), G(10)]},
    {"idea": "rows of three, the poor gate in the middle", "boss": (11, 1.4), "spacing": 34,
     "run": [R(2, 1, 1), M(1, 1, 2), G(28), R(3, 1, 2), G(8, "high"), C(7, 1, 8), GAP(), R(1, 1, 3), G(10)]},
    {"idea": "long gaps and a group at every height", "boss": (11.5, 1.4), "spacing": 34,
     "run": [R(1, 2), G(8, "low"), M(2, 1), G(28), GAP(40), R(1, 3), G(8, "high"), C(7, 2, 16), GAP(40), M(1, 3),
             G(8, "high"), G(10)]},
    {"idea": "every row moves and the groups fill the gaps", "boss": (11.5, 1.4), "spacing": 34,
     "run": [M(1, 2, dur=1.0), M(2, 1, dur=1.4), G(28), M(1, 3, dur=0.8), G(8, "low"), C(7, 2, 16), G(8, "high"),
             GAP(), M(1, 3, swing=3, dur=1.2), G(10)]},
    {"idea": "all of it, and the toughest boss", "boss": (11.5, 1.4), "spacing": 34,
     "run": [R(1, 2, 1), G(8, "high"), M(2, 1), G(28), R(1, 3), G(8, "high"), C(7, 2, 16), G(8, "low"), GAP(),
             M(1, 2, 3, swing=3), G(10)]},
]


def spacing(desc):
    """The level's z between two encounters: its own, or more where the flight would be too short."""
    run = desc["run"]
    gaps = sum(e[1] for e in run if e[0] == "gap")
    steps = len([e for e in run if e[0] != "gap"]) - 1
    idle = IDLE_BEFORE + idle_after(desc["boss"][0]) + desc["boss"][0]
    needed = FLIGHT_SPEED * (2 * idle + 3.0) - (FIRST_Z - TAKEOFF_Z + gaps + AFTER_LAST)
    return max(desc.get("spacing", SPACING), round(needed / max(1, steps)))


def encounter_z(desc):
    """The z of every encounter but the gaps, in order."""
    z, out = FIRST_Z, []
    step = spacing(desc)
    for enc in desc["run"]:
        if enc[0] == "gap":
            z += enc[1]
            continue
        out.append((enc, z))
        z += step
    return out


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


def rgba(c, a=1):
    return [c[0], c[1], c[2], a]


def gates(rows, enc, z):
    """A row's gates, lowest first, standing one on another over the band (and the swing of a moving row)."""
    kind, mults, swing, duration = enc
    span = BAND[1] - BAND[0] + (swing if kind == "moving" else GATE_SWING)
    height = span / len(mults)
    low = BAND[0] - swing if kind == "moving" else (BAND[0] + BAND[1]) / 2 - span / 2
    out = []
    for g, mult in enumerate(mults):
        others = [f"gate-{rows}{'abc'[o]}" for o in range(len(mults)) if o != g]
        comps = [{"type": "MultiplierGate", "multiplier": mult,
                  "rowGates": [{"ref": o, "component": "MultiplierGate"} for o in others]}]
        if kind == "moving":
            comps.append({"type": "GateMover", "enableYMove": True, "deltaYPos": swing,
                          "yMoveDuration": duration, "yCurve": "easeInOut"})
        letter = "abc"[g]
        # Boundaries as the scene writes them (3 decimals), each gate reaching a hair into the next one's:
        # no height between two of them is left without a gate.
        bottom, top = round(low + g * height, 3), round(low + (g + 1) * height, 3)
        out.append(obj(f"gate-{rows}{letter}", f"Gate {rows}{letter.upper()} x{mult}",
                       [0, bottom, z], scale=[1, round((top - bottom + 0.002) / GATE_VOLUME, 6), 1],
                       template="templates/gate.json", components=comps))
    return out


def enemy_group(groups, enc, z):
    """An enemy group: a trigger volume at its height; the enemies wait ahead of it inside that height, and
    its counter over them."""
    gid = f"enemies-{groups}"
    placed = enc[1] if enc[0] == "fixed" else enc[3]
    lo, hi = GROUP_HEIGHTS[enc[-1]]
    centre = (lo + hi) / 2
    top, bottom = min(hi - 1, BAND[1] - 1), max(lo + 1, BAND[0] + 0.5)
    enemies = []
    for i in range(placed):
        y = bottom + ((i * 3 + groups) % 5) / 4 * (top - bottom)
        # Close behind the volume: a crowd that flew past has room left to climb or dive to the next row.
        enemies.append(obj(f"{gid}-{i + 1}", f"Enemy {i + 1}", [0, round(y - centre, 3), 4 + (i % 3) * 1.2],
                           template="templates/enemy.json", rotation=[0, 180, 0]))
    sizing = {"type": "SmartEnemyGroup", "enemyGroup": {"ref": gid}, "enemies": [{"ref": x["id"]} for x in enemies]}
    if enc[0] == "computed":
        sizing.update({"CalculateCount": True, "MaxStickmans": enc[1], "StickmansMultiplierBeforeCollision": enc[2]})
    else:
        sizing.update({"CalculateCount": False, "StickmansWillCome": enc[1], "StickmansWillLeave": 0})
    label = obj(f"{gid}-counter", "EnemyCounter", [0, 0, 5], layer="UI", components=[
        {"type": "Canvas", "renderMode": "WorldSpace"},
        {"type": "RectTransform", "sizeDelta": [4, 2]}],
        children=[obj(f"{gid}-counter-text", "Count", layer="UI", components=[
            {"type": "RectTransform", "sizeDelta": [4, 2]},
            {"type": "Text", "text": "", "fontSize": 2, "color": [1, 0.55, 0.45, 1]}])])
    return obj(gid, f"Enemy group {groups}", [0, centre, z], layer="Trigger", components=[
        {"type": "EnemyGroup", "TriggerCollider": {"ref": gid, "component": "BoxCollider"}},
        {"type": "BoxCollider", "isTrigger": True, "size": [12, hi - lo, 1]},
        sizing,
        {"type": "EnemyCounter", "counter": {"ref": f"{gid}-counter"},
         "text": {"ref": f"{gid}-counter-text", "component": "Text"}, "group": {"ref": gid}}],
        children=enemies + [label])


def prop(id_, name, at, mesh, colour, scale, rotation=None, children=None, components=None):
    return obj(id_, name, at, rotation=rotation, scale=scale, children=children,
               components=([{"type": "Renderer", "mesh": mesh, "color": rgba(colour)}] if mesh else []) + (components or []))


def spin(degrees, seconds):
    """A prop that turns for ever (ObjectRotateControl): `degrees` (x, y, z) every `seconds`."""
    return {"type": "ObjectRotateControl", "_isLoop": True, "_rotateEaseType": "Linear", "_rotateValue": degrees,
            "_rotateSpeed": seconds}


def dressing(look, length, arena_z):
    """The chapter's dressing: props beside the run-up, some turning, clouds along the flight, pillars round
    the arena, and far hills that lean with the phone's tilt (CameraParallax) from the dusk on."""
    kind = look["props"]
    ground = look["ground"]
    out = []
    spots = [(-7.5, -12), (7.5, -10), (-8, -2), (8.5, 3), (-7, 9), (7.5, 14), (-9, 18), (9, 20)]
    for k, (x, z) in enumerate(spots):
        h = 1.6 + (k % 3) * 0.5
        i = f"prop-{k + 1}"
        if kind == "windmills" and k % 3 == 1:
            out.append(prop(i, f"Windmill {k + 1}", [x, 0, z], None, None, None, children=[
                prop(f"{i}-tower", "Tower", [0, 1.8, 0], "box", (0.92, 0.9, 0.85), [0.6, 3.6, 0.6]),
                prop(f"{i}-blades", "Blades", [0, 3.6, -0.4], None, None, None, components=[spin([0, 0, 360], 3)],
                     children=[prop(f"{i}-blade-{b}", "Blade", [0, 0, 0], "box", (0.75, 0.35, 0.25), [0.25, 3.2, 0.08],
                                    rotation=[0, 0, 60 * b]) for b in range(3)])]))
        elif kind == "windmills" or kind == "pines":
            crown = (ground[0] * 0.6, ground[1] * 0.75, ground[2] * 0.55) if kind == "windmills" else (0.2, 0.45, 0.3)
            parts = [prop(f"{i}-trunk", "Trunk", [0, h / 2, 0], "box", (0.45, 0.3, 0.18), [0.35, h, 0.35])]
            if kind == "windmills":
                parts.append(prop(f"{i}-crown", "Crown", [0, h + 0.7, 0], "sphere", crown, [1.8, 1.8, 1.8]))
            else:
                parts += [prop(f"{i}-tier-{t}", "Tier", [0, h + 0.4 + t * 0.8, 0], "box", crown,
                               [1.9 - t * 0.55, 0.8, 1.9 - t * 0.55], rotation=[0, 45, 0]) for t in range(3)]
                # A snow crystal turning over the top of every other pine.
                if k % 2 == 0:
                    parts.append(prop(f"{i}-crystal", "Crystal", [0, h + 3.0, 0], "box", (0.9, 0.97, 1.0),
                                      [0.5, 0.5, 0.5], rotation=[45, 0, 45], components=[spin([0, 360, 0], 3)]))
            out.append(prop(i, f"Tree {k + 1}", [x, 0, z], None, None, None, children=parts))
        elif kind == "cacti" and k % 3 == 1:
            # A tumbleweed rolling on the spot.
            out.append(prop(i, f"Tumbleweed {k + 1}", [x, 0.6, z], "sphere", (0.62, 0.48, 0.3), [1.2, 1.2, 1.2],
                            components=[spin([360, 0, 0], 2.5)]))
        elif kind == "cacti":
            out.append(prop(i, f"Cactus {k + 1}", [x, 0, z], None, None, None, children=[
                prop(f"{i}-stem", "Stem", [0, h / 2 + 0.3, 0], "box", (0.35, 0.6, 0.3), [0.5, h + 0.6, 0.5]),
                prop(f"{i}-arm", "Arm", [0.45, h * 0.6, 0], "box", (0.35, 0.6, 0.3), [0.5, 0.3, 0.3])]))
        elif kind == "lanterns":
            out.append(prop(i, f"Lantern {k + 1}", [x, 0, z], None, None, None, children=[
                prop(f"{i}-post", "Post", [0, 1.2, 0], "box", (0.25, 0.2, 0.22), [0.18, 2.4, 0.18]),
                prop(f"{i}-light", "Light", [0, 2.6, 0], "sphere", (1.0, 0.8, 0.4), [0.6, 0.6, 0.6],
                     components=[spin([0, 360, 0], 2)])]))
        elif kind == "rings":
            out.append(prop(i, f"Beacon {k + 1}", [x, 1.5 + (k % 2), z], None, None, None, children=[
                prop(f"{i}-ring", "Ring", [0, 0, 0], "box", (0.5, 0.9, 1.0), [1.6, 0.12, 1.6],
                     components=[spin([360, 0, 180], 4)]),
                prop(f"{i}-core", "Core", [0, 0, 0], "sphere", (0.9, 0.95, 1.0), [0.5, 0.5, 0.5])]))
        else:  # debris
            out.append(prop(i, f"Debris {k + 1}", [x, 0.6 + (k % 3) * 0.5, z], "box", (0.35, 0.3, 0.3),
                            [0.9, 0.7, 1.1], rotation=[10 * k, 25 * k, 0], components=[spin([0, 360, 90], 5 + k % 3)]))
    for k, (x, z, sz) in enumerate([(-6.5, -6, 0.8), (6.8, 6, 1.1), (-6.2, 15, 0.6), (6.4, -14, 0.9)]):
        out.append(prop(f"rock-{k + 1}", f"Rock {k + 1}", [x, sz * 0.4, z], "box", (0.55, 0.55, 0.58),
                        [sz * 1.4, sz * 0.8, sz], rotation=[0, 25 * k, 8]))
    for k in range(int(length / 30)):
        z = 40 + k * 30
        x = (-14 if k % 2 else 14) + (k % 3) * 2
        c = look["cloud"]
        out.append(obj(f"cloud-{k + 1}", f"Cloud {k + 1}", [x, 9 + (k * 7) % 8, z], children=[
            prop(f"cloud-{k + 1}-a", "Puff", [0, 0, 0], "sphere", c, [4, 2.2, 3]),
            prop(f"cloud-{k + 1}-b", "Puff", [2.4, -0.3, 0.5], "sphere", (c[0] * 0.96, c[1] * 0.97, c[2]), [3, 1.7, 2.4])]))
    for k, (x, dz) in enumerate([(-9, -12), (9, -12), (-9, 12), (9, 12)]):
        out.append(prop(f"pillar-{k + 1}", f"Pillar {k + 1}", [x, 2, arena_z + dz], "box", look["arena"],
                        [1.2, 4, 1.2]))
    if kind in ("lanterns", "rings", "debris"):
        # Far hills beyond the arena, leaning a few degrees with the phone's tilt: the scene gains depth.
        hill = (look["land"][0] * 0.8, look["land"][1] * 0.8, look["land"][2] * 0.8)
        out.append(obj("backdrop-turn", "BackdropTurn", [0, 0, arena_z + 60], children=[
            obj("backdrop", "Backdrop", [0, 0, 0], components=[
                {"type": "CameraParallax", "m_CameraParent": {"ref": "backdrop-turn"}, "smoothSpeed": 5,
                 "m_XAngleMinMax": [-3, 3], "m_YAngleMinMax": [-3, 3]}],
                children=[prop(f"hill-{k + 1}", "Hill", [-45 + k * 22, -4, (k % 2) * 8], "sphere", hill,
                               [26, 14 + (k % 3) * 5, 10]) for k in range(5)])]))
    return obj("dressing", "Dressing", children=out)


def level(n, desc):
    look = CHAPTERS[(n - 1) // 5 % len(CHAPTERS)]
    course = encounter_z(desc)
    last_z = course[-1][1]
    capacity = surface_capacity(desc)
    lose_z = last_z + AFTER_LAST
    land_z = lose_z + 10
    arena_z = land_z + 16
    L = last_z
    objects = []

    # Run-up: ground with the start area; the crowd runs along +z to the take-off.
    objects.append(obj("ground", "Ground", [0, 0, 5], layer="Ground", components=[
        {"type": "NavSurface", "size": [12, 40], "maxAgents": capacity},
        {"type": "BoxCollider", "size": [12, 1, 40], "center": [0, -0.5, 0]},
        {"type": "Renderer", "mesh": "ground", "color": rgba(look["ground"])},
        {"type": "Floor"}]))
    objects.append(obj("start-area", "StartArea", [0, 0.01, -6], components=[
        {"type": "Renderer", "mesh": "startArea", "color": rgba(look["start"])},
        {"type": "Floor", "shadowTop": 0.01, "shadowHalf": 5.0}]))
    objects.append(obj("sky", "Sky", components=[
        {"type": "SkyLook", "top": rgba(look["sky"][0]), "horizon": rgba(look["sky"][1]), "land": rgba(look["land"])}]))

    # The crowd root and its steering.
    objects.append(obj("crowd", "Crowd", [0, 0, 0], layer="Crowd", tag="Player", components=[
        {"type": "CrowdHart", "SpeedLosePerIndex": 0.1, "MaximumSpeed": 24, "MinimumSpeed": 18,
         "AccelerationLosingPerIndex": 0.5, "MaximumAcceleration": 40, "MinimumAcceleration": 20,
         "SlowingRadiusIncreasePerIndex": 0.05, "MaximumSlowingRadius": 6, "StartSlowDistance": 2,
         "DeltaBetweenMaxAndMin": 1, "AngularSpeedLosePerIndex": 1, "MaximumAngularSpeed": 720,
         "MinimumAngularSpeed": 360, "finalBossYValue": 1.5, "goToBossfightDuration": 1.0,
         "goToBossfightCurve": "easeInOut", "mergeManager": {"ref": "board"}, "maxStickmansCount": CROWD_MAX},
        {"type": "Mover", "SlowSpeed": RUN_UP_SPEED, "FastSpeed": 15,
         "controller": {"ref": "crowd", "component": "SlideController"},
         "MinY": BAND[0], "MaxY": BAND[1], "MaxZDistanceFromPlaner": 3, "MaxYDistanceFromPlaner": 5},
        {"type": "SlideController", "sensetivity": 1},
        {"type": "SphereCollider", "isTrigger": True, "radius": 0.5}]))

    # The flight: a vertical surface in the y-z plane, from the take-off to the landing.
    flight_len = land_z + 4 - FLIGHT_START_Z
    objects.append(obj("flight", "FlightSurface", [0, 7, FLIGHT_START_Z + flight_len / 2], rotation=[0, 0, 90],
                       components=[{"type": "NavSurface", "size": [16, flight_len], "maxAgents": capacity}]))
    objects.append(trigger("takeoff", "StartFly", TAKEOFF_Z, height=6))

    # The encounters along the flight.
    rows = groups = 0
    for enc, z in course:
        if enc[0] in ("row", "moving"):
            rows += 1
            objects += gates(rows, enc, z)
        else:
            groups += 1
            objects.append(enemy_group(groups, enc, z))

    # The crowd's count over its front unit in flight, larger as the crowd fills. Coins are not placed:
    # they appear where they are earned (CoinDrop on the enemies and the boss).
    objects.append(obj("crowd-counter", "CrowdCounter", [0, 100, 0], layer="UI", components=[
        {"type": "Canvas", "renderMode": "WorldSpace"},
        {"type": "RectTransform", "sizeDelta": [3, 1.2]},
        {"type": "CrowdCounter", "sensetivity": 8, "target": {"ref": "crowd"},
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
        {"type": "Renderer", "mesh": "arena", "color": rgba(look["arena"])},
        {"type": "Floor"}]))
    # The boss's health lasts the fight's seconds whatever the crowd; its fight animation kicks once a loop,
    # so the animator's speed is its kicks a second: a larger crowd lives through more of them.
    fight, kicks = desc["boss"]
    objects.append(obj("boss", "Boss", [0, 0, arena_z + 4], rotation=[0, 180, 0], template="templates/boss.json",
                       components=[{"type": "Boss", "startHP": fight * BOSS_LOSS, "damagePerSecond": BOSS_LOSS,
                                    "takeTamagePerSecond": BOSS_STEPS, "fightRange": 2.5},
                                   {"type": "Animator", "speed": kicks}]))
    objects.append(obj("confetti", "Confetti", [0, 4, arena_z + 4], components=[
        {"type": "BlowConfettiOnEndLevel", "Confetti": [{"ref": "confetti-left", "component": "ParticleEffect"},
                                                        {"ref": "confetti-right", "component": "ParticleEffect"}]}],
        children=[obj("confetti-left", "ConfettiLeft", [-4, 0, 0], components=[
                      {"type": "ParticleEffect", "duration": 2, "color": [1, 0.3, 0.5, 1], "size": 0.2}]),
                  obj("confetti-right", "ConfettiRight", [4, 0, 0], components=[
                      {"type": "ParticleEffect", "duration": 2, "color": [0.3, 0.6, 1, 1], "size": 0.2}])]))

    objects.append(dressing(look, L, arena_z))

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
         "MinCameraLook": [0, 2.5, 6], "MaxCameraLook": [0, 1, 6],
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
