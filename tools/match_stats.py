#!/usr/bin/env python3
"""Compares the statistics of play of two (or more) builds over the same seeded headless
matches: per match knock-downs, pick-ups, deliveries, rushes and positions outside the
arena, as mean, spread (standard deviation over the seeds), lowest and highest, and the
whole-process time of a match.

    tools/match_stats.py --seeds 1-20 build-a/app/knockhaul build-b/app/knockhaul

Each binary plays each seed once (one match, `--matches` to change), four at a time
(`--jobs`). The counting is watch_matches.py's.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import watch_matches  # noqa: E402

KEYS = ("knocks", "pickups", "deliveries", "rushes", "outside", "low_poses")


def run(binary, seed, matches, folder):
    path = os.path.join(folder, f"seed{seed}.jsonl")
    start = time.perf_counter()
    subprocess.run([binary, "--headless", "--seed", str(seed), "--matches", str(matches),
                    "--trace", path], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return path, time.perf_counter() - start


def seeds_of(text):
    if "-" in text:
        a, b = text.split("-")
        return list(range(int(a), int(b) + 1))
    return [int(s) for s in text.split(",")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--seeds", default="1-20")
    parser.add_argument("--matches", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()

    seeds = seeds_of(args.seeds)
    bounds = watch_matches.level_bounds()
    rows = []
    for binary in args.binaries:
        folder = tempfile.mkdtemp(prefix="knockhaul-stats-")
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            runs = list(pool.map(lambda s: run(binary, s, args.matches, folder), seeds))
        per = {k: [] for k in KEYS}
        for path, _ in runs:
            stats = watch_matches.watch(path, bounds, lambda text: None)
            m = max(stats["matches"], 1)
            for k in KEYS:
                per[k].append(stats[k] / m)
        rows.append((binary, per, [t for _, t in runs]))

    print(f"{len(seeds)} seeds ({args.seeds}), {args.matches} match(es) each; per match: "
          "mean, spread (sd), lowest-highest")
    print(f"| build | {' | '.join(KEYS)} | seconds a run (median) |")
    print("|---" * (len(KEYS) + 2) + "|")
    for binary, per, times in rows:
        cells = []
        for k in KEYS:
            v = per[k]
            sd = statistics.stdev(v) if len(v) > 1 else 0.0
            cells.append(f"{statistics.mean(v):.1f} ({sd:.1f}) {min(v):g}-{max(v):g}")
        print(f"| {binary} | {' | '.join(cells)} | {statistics.median(times):.2f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
