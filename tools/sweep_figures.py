#!/usr/bin/env python3
"""The campaign's figures from a sweep's table: prints, for `skycrowd --sweep --sweep-skills never random good`,
what each goal of the difficulty curve measures (docs/sweep.md lists the columns).

    python3 tools/sweep_figures.py sweep/sweep.csv
"""
import collections
import csv
import sys


def main(path):
    rows = list(csv.DictReader(line for line in open(path) if not line.startswith("#")))
    levels = sorted({int(r["level"]) for r in rows})
    units = sorted({int(r["units"]) for r in rows})
    by = collections.defaultdict(list)
    for r in rows:
        by[(r["skill"], int(r["level"]), int(r["units"]))].append(r)
    skills = [s for s in ("never", "random", "good") if any(r["skill"] == s for r in rows)]

    def all_won(skill, level, board):
        runs = by[(skill, level, board)]
        return bool(runs) and all(r["result"] == "won" for r in runs)

    def smallest(skill, level):
        """The smallest board from which every larger one wins in every seed too."""
        for b in units:
            if all(all_won(skill, level, c) for c in units if c >= b):
                return b
        return None

    least = {(s, l): smallest(s, l) for s in skills for l in levels}
    print("smallest board that wins every seed, from it on, levels %d-%d:" % (levels[0], levels[-1]))
    for s in skills:
        print("  %-6s %s" % (s, " ".join(str(least[(s, l)] or "-") for l in levels)))
    if "good" in skills and "never" in skills:
        later = [l for l in levels if l >= 3 and least[("good", l)]]
        lost = [l for l in later
                if sum(r["result"] != "won" for r in by[("never", l, least[("good", l)])]) * 2
                > len(by[("never", l, least[("good", l)])])]
        print("never loses most runs with the board good needs: %d of %d levels from level 3 on"
              % (len(lost), len(later)))
    losses = [r for r in rows if r["result"] == "lost"]
    late = [r for r in losses if int(r["rowsPassed"]) >= 2]
    boss = [r for r in losses if float(r["bossFight"]) >= 0]
    print("losses: %d, after the second row %d (%.0f%%), to the boss %d"
          % (len(losses), len(late), 100.0 * len(late) / max(1, len(losses)), len(boss)))
    early = [r for r in rows if int(r["peakRow"]) not in (0, int(r["rows"]))]
    print("runs whose crowd was full before the last row: %d of %d" % (len(early), len(rows)))
    takeoff = [float(r["takeoff"]) for r in rows if float(r["takeoff"]) >= 0]
    fights = [float(r["bossFight"]) for r in rows if float(r["bossFight"]) >= 0]
    print("take-off after the start: " + ("at most %.2f s" % max(takeoff) if takeoff else "none measured"))
    print("boss fight: " + ("at most %.2f s" % max(fights) if fights else "none fought"))
    idle = [1 - float(r["controlled"]) / float(r["seconds"]) for r in rows
            if r["skill"] == "good" and r["result"] == "won"]
    if idle:
        print("share of a won level's time without steering (good): mean %.3f, at most %.3f"
              % (sum(idle) / len(idle), max(idle)))
    else:
        print("share of a won level's time without steering (good): no level won by the good bot")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "sweep/sweep.csv")
