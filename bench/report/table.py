#!/usr/bin/env python3
"""Turns the raw outputs of run.sh into one Markdown table: figure | value | goal | met?"""
import json
import os
import re
import statistics
import sys

out, load_before, load_after, cpus = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
rows = []


def row(figure, value, unit="", goal=None, better="low", fmt="{:.3f}"):
    """goal: a number the value must not exceed (better="low") or reach (better="high"); None: no goal."""
    if value is None:
        rows.append((figure, "n/a", describe(goal, better, unit), "n/a"))
        return
    text = fmt.format(value) + (" " + unit if unit else "")
    if goal is None:
        rows.append((figure, text, "-", "-"))
        return
    met = value <= goal if better == "low" else value >= goal
    rows.append((figure, text, describe(goal, better, unit), "yes" if met else "NO"))


def describe(goal, better, unit):
    if goal is None:
        return "-"
    return ("<= " if better == "low" else ">= ") + "{:g}".format(goal) + (" " + unit if unit else "")


def load_bench(name):
    path = os.path.join(out, name + ".json")
    try:
        with open(path) as f:
            doc = json.load(f)
    except (OSError, ValueError):
        return {}
    found = {}
    for b in doc.get("benchmarks", []):
        if b.get("error_occurred"):
            found[b["name"]] = {"error": b.get("error_message", "error")}
            continue
        found[b["name"]] = b
    return found


def to_ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


def find(benches, prefix):
    for name, b in benches.items():
        if name == prefix or name.startswith(prefix + "/"):
            return None if "error" in b else b
    return None


# --- the game's whole frame --------------------------------------------------------------------------
game = load_bench("game")
g40 = find(game, "BM_LevelFrame/40/40")
g400 = find(game, "BM_LevelFrame/400/400")
get = lambda b, k: b[k] if b and k in b else None
row("frame median, 40 units + 40 enemies", get(g40, "median_ms"), "ms", 0.5)
row("frame p99, 40 + 40", get(g40, "p99_ms"), "ms", 1.7)
row("bare library (crowd update + physics step) median, 40 + 40", get(g40, "lib_median_ms"), "ms")
row("frame / bare library, 40 + 40", get(g40, "frame_over_lib"), "", 1.15, fmt="{:.2f}")
row("frame median, 400 units + 400 enemies", get(g400, "median_ms"), "ms")
row("frame p99, 400 + 400", get(g400, "p99_ms"), "ms")
row("bare library median, 400 + 400", get(g400, "lib_median_ms"), "ms")
row("frame / bare library, 400 + 400", get(g400, "frame_over_lib"), "", 1.15, fmt="{:.2f}")
per40, per400 = get(g40, "per_unit_us"), get(g400, "per_unit_us")
row("per-unit frame cost at 40 (median / units)", per40, "us")
row("per-unit frame cost at 400", per400, "us")
growth = per400 / per40 if per40 and per400 else None
lib40, lib400 = get(g40, "lib_per_unit_us"), get(g400, "lib_per_unit_us")
lib_growth = lib400 / lib40 if lib40 and lib400 else None
row("per-unit cost 400 / 40: the frame", growth, "x", fmt="{:.2f}")
row("per-unit cost 400 / 40: the bare library alone", lib_growth, "x", fmt="{:.2f}")
row("per-unit growth, frame / bare library", growth / lib_growth if growth and lib_growth else None, "", 1.0,
    fmt="{:.2f}")
for b, label in ((g40, "40 + 40"), (g400, "400 + 400")):
    row("allocations a frame, %s: mean over all frames" % label, get(b, "allocs_mean"), fmt="{:.1f}")
    row("  share of frames that allocate at all", get(b, "allocs_frames"), fmt="{:.2f}")
    row("  mean over steady flight (nothing made, freed, come or gone)", get(b, "steady_allocs_mean"), "", 0.0,
        fmt="{:.2f}")
    if b and "steady_frames" in b:
        rows.append(("  (steady frames of all, most in one steady frame)",
                     "{:.0f} of {:.0f}; {:.0f}".format(b["steady_frames"], b["iterations"], b["steady_allocs_max"]),
                     "-", "-"))
for b, label in ((g40, "40"), (g400, "400")):
    if b:
        rows.append(("  (smallest crowd / group while measuring at " + label + ")",
                     "{:.0f} / {:.0f}; {:.0f} builds".format(b["min_units"], b["min_enemies"], b["builds"]), "-", "-"))
for name, b in game.items():
    if "error" in b:
        rows.append((name, "error: " + b["error"], "-", "n/a"))

# --- a full level of the app ---------------------------------------------------------------------------
wall = rss = game_s = None
try:
    with open(os.path.join(out, "level.time")) as f:
        t = f.read()
    m = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (?:(\d+):)?(\d+):([\d.]+)", t)
    if m:
        wall = int(m.group(1) or 0) * 3600 + int(m.group(2)) * 60 + float(m.group(3))
    m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", t)
    if m:
        rss = int(m.group(1)) / 1024.0
    with open(os.path.join(out, "level.json")) as f:
        rep = json.load(f)
    game_s = rep.get("seconds")
    levels = rep.get("levels", [])
    result = levels[0]["result"] if levels else "none"
except (OSError, ValueError, KeyError):
    result = "none"
row("headless level 1 (skycrowd --bot --levels 1): game time", game_s, "s", fmt="{:.1f}")
row("  wall time of the process", wall, "s", fmt="{:.2f}")
row("  faster than real time", game_s / wall if game_s and wall else None, "x", 300, better="high", fmt="{:.0f}")
row("  peak memory (max RSS)", rss, "MB", 100, fmt="{:.1f}")
rows.append(("  level result", result, "-", "-"))
try:
    with open(os.path.join(out, "first-frame.txt")) as f:
        times = [int(x) / 1000.0 for x in f.read().split()]
    row("  process start to first frame and exit, median of 5", statistics.median(times), "ms", fmt="{:.1f}")
except (OSError, ValueError, statistics.StatisticsError):
    pass
try:
    with open(os.path.join(out, "level-run.json")) as f:
        lr = json.load(f)
    row("  start-up: process start to end of first frame", lr["startup_ms"], "ms", fmt="{:.1f}")
    row("  level load (loading start to loaded)", lr["load_ms"][0] if lr["load_ms"] else None, "ms", fmt="{:.1f}")
    row("  same run in-process: faster than real time", lr["speedup"], "x", 200, better="high", fmt="{:.0f}")
    row("  same run: the bare Detour and Bullet calls alone", lr.get("library_s"), "s", fmt="{:.3f}")
    row("  same run: the most the libraries allow (game time / their calls)", lr.get("library_speedup"), "x",
        fmt="{:.0f}")
    row("  same run in-process: peak memory", lr["max_rss_mb"], "MB", 100, fmt="{:.1f}")
except (OSError, ValueError, KeyError):
    pass

# --- launch of the window against a bare SDL2 + GL window ------------------------------------------------
try:
    with open(os.path.join(out, "launch.jsonl")) as f:
        launches = [json.loads(line) for line in f if line.strip()]
except (OSError, ValueError):
    launches = []
game_l = [l for l in launches if l["program"] == "skycrowd"]
bare_l = [l for l in launches if l["program"] == "bare"]
if game_l and bare_l:
    # The first game launch finds Mesa's shader cache empty; the others are second launches.
    warm = [l["launchMs"] for l in game_l[1:]] or [game_l[0]["launchMs"]]
    bare_ms = statistics.median(l["launchMs"] for l in bare_l)
    row("launch to first frame (window, 540x960, Xvfb), median of %d second launches" % len(warm),
        statistics.median(warm), "ms", 400, fmt="{:.0f}")
    rows.append(("  range of those launches", "{:.0f}-{:.0f} ms".format(min(warm), max(warm)), "-", "-"))
    row("  first launch (Mesa's shader cache empty)", game_l[0]["launchMs"], "ms", fmt="{:.0f}")
    row("  bare SDL2 + GL 3.3 window, one cleared frame, median of %d (same run)" % len(bare_l), bare_ms, "ms",
        fmt="{:.0f}")
    row("  launch / bare window", statistics.median(warm) / bare_ms, "x", 2.0, fmt="{:.2f}")
    steps = {}
    for l in game_l[1:] or game_l:
        for k, v in l["stats"].get("startupMs", {}).items():
            steps.setdefault(k, []).append(v)
    for k, v in steps.items():
        row("  start-up step %s (median)" % k, statistics.median(v), "ms", fmt="{:.1f}")

# --- host benchmarks -----------------------------------------------------------------------------------
nav = load_bench("nav")
for n in (40, 400, 2000):
    s, bare = find(nav, "BM_NavSystemStep/%d" % n), find(nav, "BM_BareCrowd/%d" % n)
    if s and bare:
        row("nav: NavSystem step %d agents" % n, to_ms(s), "ms")
        row("nav: NavSystem / bare crowd, %d" % n, to_ms(s) / to_ms(bare), "", 1.2, fmt="{:.2f}")
phys = load_bench("physics")
for n in (40, 400):
    s, bare = find(phys, "BM_Crowd/%d" % n), find(phys, "BM_BareBulletCrowd/%d" % n)
    if s and bare:
        row("physics: crowd past triggers %d" % n, to_ms(s), "ms")
        row("physics: PhysicsSystem / bare Bullet, %d" % n, to_ms(s) / to_ms(bare), "", fmt="{:.2f}")
for label, prefix in (("physics: crowd with bones, 400", "BM_CrowdWithBones/400"),
                      ("physics: 20 ragdolls", "BM_Ragdolls/20"),
                      ("physics: bones and ragdolls, 400", "BM_CrowdWithBonesAndRagdolls/400")):
    b = find(phys, prefix)
    if b:
        row(label, to_ms(b), "ms")
core = load_bench("core")
for name, b in sorted(core.items()):
    if "error" not in b:
        row("core: " + name, to_ms(b) * 1000.0, "us", fmt="{:.2f}")
tween = load_bench("tween")
b = find(tween, "BM_Mix/10000")
if b:
    row("tween: 10,000 running tweens, one step", to_ms(b), "ms")

# --- print -----------------------------------------------------------------------------------------------
header = ("figure", "value", "goal", "met?")
widths = [max(len(r[i]) for r in rows + [header]) for i in range(4)]
line = lambda r: "| " + " | ".join(r[i].ljust(widths[i]) for i in range(4)) + " |"
print(line(header))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print(line(r))
print()
print("machine: %s CPUs; load average (1, 5, 15 min) %s before, %s after" % (cpus, load_before, load_after))
