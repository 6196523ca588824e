#!/usr/bin/env python3
"""Plays seeded headless matches and reports what a trace's rules cannot show: guys outside
their arena, rushes that never left the ground, rivals stuck in one search, guys on their
feet in a leap's or a lying pose, and the statistics of play (knock-downs, pick-ups,
deliveries, rushes).

    tools/watch_matches.py [--seeds 1-40] [--matches 1] [--binary build/release/app/knockhaul]
    tools/watch_matches.py --traces run1.jsonl run2.jsonl    # read traces already written

The arena of each match is the level named on its start line; its floor's inner edges
come from the level template under assets/ (the floor box, less the walls' thickness).
Exits 1 when any guy was outside its arena.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# A rush from the ground is in the air for longer than this before it gets up again.
SHORT_RUSH = 0.4
LONG_SEARCH = 20.0
SEARCHES = ("SearchAlive", "SearchFaint")
HAUL = "DragTo"
# Slack for a body lying against a wall's inner face.
EDGE = 0.05
FLOOR = -0.1
# A guy on its feet for this long carries its hips at standing height, not a leap's or a
# lying body's.
UPRIGHT_AFTER = 0.5
LOW_HIPS = 0.6


def level_bounds():
    """Inner half-extents (x, z) of each level's floor, by level name."""
    bounds = {}
    folder = os.path.join(ROOT, "assets", "templates", "levels")
    for name in os.listdir(folder):
        with open(os.path.join(folder, name)) as f:
            root = json.load(f)["template"]
        for child in root.get("children", []):
            if child.get("name") != "Floor":
                continue
            for comp in child.get("components", []):
                if comp.get("type") == "BoxCollider":
                    sx, _, sz = comp["size"]
                    # Walls 0.5 thick stand on the floor's edge.
                    bounds[root["name"]] = (sx / 2 - 0.5, sz / 2 - 0.5)
    return bounds


def play(binary, seed, matches, folder):
    path = os.path.join(folder, f"seed{seed}.jsonl")
    subprocess.run([binary, "--headless", "--seed", str(seed), "--matches", str(matches),
                    "--trace", path], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return path


def watch(path, bounds, report):
    lines = [json.loads(l) for l in open(path)]
    stats = dict(matches=0, knocks=0, pickups=0, deliveries=0, rushes=0, short_rushes=0,
                 outside=0, long_searches=0, long_hauls=0, low_poses=0)
    half = None
    player_state = {}  # guy -> (state, since)
    npc_state = {}
    running = False
    for l in lines:
        t, event = l["t"], l["event"]
        if event == "match":
            running = l["running"]
            if running:
                stats["matches"] += 1
                half = bounds.get(l.get("level"))
                player_state.clear()
                npc_state.clear()
        elif event == "state":
            guy, frm, to = l["guy"], l["from"], l["to"]
            state, since = player_state.get(guy, (None, t))
            if running and frm == "RushAt" and to == "Idle" and t - since < SHORT_RUSH:
                stats["short_rushes"] += 1
                report(f"{path}: t={t:.3f} guy {guy} rushed and was back in Idle after "
                       f"{t - since:.3f} s")
            if running and to == "RushAt":
                stats["rushes"] += 1
            if running and to == "Drag":
                stats["pickups"] += 1
            player_state[guy] = (to, t)
        elif event == "npc":
            guy, frm, to = l["guy"], l["from"], l["to"]
            state, since = npc_state.get(guy, (None, t))
            if running and frm in SEARCHES + (HAUL,) and t - since >= LONG_SEARCH:
                stats["long_hauls" if frm == HAUL else "long_searches"] += 1
                report(f"{path}: t={t:.3f} guy {guy} was in {frm} for {t - since:.1f} s")
            npc_state[guy] = (to, t)
        elif event == "score" and l["add"] == 1:
            stats["knocks"] += 1
        elif event == "deliver":
            stats["deliveries"] += 1
        elif event == "end":
            for guy, (state, since) in npc_state.items():
                if state in SEARCHES + (HAUL,) and t - since >= LONG_SEARCH:
                    stats["long_hauls" if state == HAUL else "long_searches"] += 1
                    report(f"{path}: guy {guy} was in {state} for {t - since:.1f} s at the end")
        elif event == "pos" and half:
            for g in l["guys"]:
                state, since = player_state.get(g["guy"], (None, t))
                if state == "Idle" and t - since > UPRIGHT_AFTER and g["hips"][1] < LOW_HIPS:
                    stats["low_poses"] += 1
                    report(f"{path}: t={t:.3f} guy {g['guy']} stands with its hips at "
                           f"{g['hips'][1]:.2f}")
                for what in ("position", "hips"):
                    x, y, z = g[what]
                    if abs(x) > half[0] + EDGE or abs(z) > half[1] + EDGE or y < FLOOR:
                        stats["outside"] += 1
                        report(f"{path}: t={t:.3f} guy {g['guy']} {what} at "
                               f"[{x:.2f}, {y:.2f}, {z:.2f}], outside the arena")
    return stats


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seeds", default="1-40", help="a range a-b or a list a,b,c")
    parser.add_argument("--matches", type=int, default=1)
    parser.add_argument("--binary", default=os.path.join(ROOT, "build/release/app/knockhaul"))
    parser.add_argument("--traces", nargs="*", help="traces to read instead of playing")
    parser.add_argument("--quiet", action="store_true", help="the totals only")
    args = parser.parse_args()

    bounds = level_bounds()
    if args.traces:
        paths = args.traces
    else:
        if "-" in args.seeds:
            a, b = args.seeds.split("-")
            seeds = list(range(int(a), int(b) + 1))
        else:
            seeds = [int(s) for s in args.seeds.split(",")]
        folder = tempfile.mkdtemp(prefix="knockhaul-watch-")
        with ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
            paths = list(pool.map(lambda s: play(args.binary, s, args.matches, folder), seeds))

    report = (lambda text: None) if args.quiet else print
    total = {}
    for path in paths:
        for key, value in watch(path, bounds, report).items():
            total[key] = total.get(key, 0) + value
    m = max(total["matches"], 1)
    print(f"{len(paths)} runs, {total['matches']} matches")
    print(f"per match: {total['knocks'] / m:.1f} knock-downs by rushes, "
          f"{total['pickups'] / m:.1f} pick-ups, {total['deliveries'] / m:.1f} deliveries, "
          f"{total['rushes'] / m:.1f} rushes")
    print(f"rushes back in Idle within {SHORT_RUSH} s: {total['short_rushes']} of "
          f"{total['rushes']}")
    print(f"searches of {LONG_SEARCH:.0f} s or more: {total['long_searches']}, hauls: "
          f"{total['long_hauls']}")
    print(f"positions outside the arena: {total['outside']}")
    print(f"guys on their feet in a leap's or a lying pose: {total['low_poses']}")
    return 1 if total["outside"] else 0


if __name__ == "__main__":
    sys.exit(main())
