#!/usr/bin/env python3
"""Fault injection over levels: every object, every component and every reference of a level is
taken away in turn (objects and components with --remove, references set empty with --set), and
each variant runs headless for a race with the player bot. A variant passes when the program ends
by itself with exit 0 (the faults were logged and contained) or exit 2 with one line (refused);
a crash, a sanitizer report or exit 1 is a fault of the game.

  tools/fault_injection/run.py PROGRAM LEVEL.json... [--jobs N] [--seconds S] [--limit N]
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys


def dump_of(program, level):
    run = subprocess.run([program, "--headless", "--scene", level, "--frames", "1", "--dump", "--prefs", ":memory:"],
                         capture_output=True, text=True, errors="replace", timeout=300)
    if run.returncode != 0:
        sys.exit(f"fault-injection: {level} does not run as it stands:\n{run.stderr}")
    text = run.stdout
    start = text.find("\n{") + 1 if not text.startswith("{") else 0
    return json.loads(text[start:])


def variants(dump):
    objects = {path: comps for path, comps in dump["objects"].items() if " #" not in path}
    paths = set()
    for path in objects:
        parts = path.split("/")
        for n in range(1, len(parts) + 1):
            paths.add("/".join(parts[:n]))
    out = [["--remove", p] for p in sorted(paths)]
    for path, comps in sorted(objects.items()):
        for comp, fields in comps.items():
            out.append(["--remove", f"{path}/{comp}"])
            for field, value in fields.items():
                # A reference shows as the path of what it names.
                if isinstance(value, str) and value in paths:
                    out.append(["--set", f"{path}/{comp}.{field}=null"])
    return out


def run_variant(program, level, seconds, variant):
    cmd = [program, "--headless", "--scene", level, "--seconds", str(seconds), "--seed", "1", "--autoplay",
           "--prefs", ":memory:"] + variant
    try:
        run = subprocess.run(cmd, capture_output=True, text=True, errors="replace", timeout=600)
    except subprocess.TimeoutExpired:
        return variant, "did not end within 600 s"
    err = run.stderr.strip()
    faults = [w for w in ("AddressSanitizer", "runtime error:", "LeakSanitizer") if w in run.stderr + run.stdout]
    if faults:
        return variant, f"{faults[0]}: " + "\n".join((run.stderr + run.stdout).splitlines()[-20:])
    if run.returncode == 0 and not err:
        return variant, None
    if run.returncode == 2 and err.count("\n") == 0 and err.startswith("glyphrun: "):
        return variant, None
    return variant, f"exit {run.returncode}: {err[-2000:]}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("levels", nargs="+")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--seconds", type=float, default=75)
    parser.add_argument("--limit", type=int, default=0, help="at most this many variants a level (0: all)")
    args = parser.parse_args()
    failures = 0
    total = 0
    for level in args.levels:
        todo = variants(dump_of(args.program, level))
        if args.limit:
            todo = todo[: args.limit]
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for variant, fault in pool.map(lambda v: run_variant(args.program, level, args.seconds, v), todo):
                total += 1
                if fault:
                    failures += 1
                    print(f"fault-injection: {os.path.basename(level)} {' '.join(variant)}: {fault}", flush=True)
        print(f"fault-injection: {os.path.basename(level)}: {len(todo)} variants run", flush=True)
    print(f"fault-injection: {total} variants, {failures} faults")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
