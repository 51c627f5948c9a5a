#!/usr/bin/env python3
"""One recording's project, as the workflow makes it: helvora-cli new, then
add-plant for every plant of the recording, track --all from the plants'
tips, and find-cycles --store for every plant. What happened to each plant
(the tracker stopping early, no period found) is written to
LOGS/plant-NAME.log and is not a failure; a command that fails otherwise
fails the job."""

import argparse
import csv
import os
import re
import shlex
import subprocess
import sys


def run(command, accepted=(0,)):
    """Runs a helvora-cli command, echoes it and what it printed to the
    job's log; exits when its exit code is not accepted."""
    print("$ " + " ".join(shlex.quote(c) for c in command), flush=True)
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    sys.stdout.write(done.stdout)
    print(f"(exit {done.returncode})", flush=True)
    if done.returncode not in accepted:
        sys.exit(f"{command[1]} failed with exit code {done.returncode}")
    return done


def rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def log_name(plant):
    return "plant-" + re.sub(r"[^A-Za-z0-9._-]", "_", plant) + ".log"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--recording", required=True, help="the recording's row, as CSV")
    parser.add_argument("--plants", required=True, help="the recording's plants, as CSV")
    parser.add_argument("--project", required=True)
    parser.add_argument("--logs", required=True)
    args = parser.parse_args()
    cli = args.cli
    recording = rows(args.recording)[0]
    os.makedirs(args.logs, exist_ok=True)
    os.makedirs(os.path.dirname(os.path.abspath(args.project)), exist_ok=True)

    new = [cli, "new", args.project, recording["source"], "--replace"]
    if recording["start"]:
        new += ["--start", recording["start"], "--step", recording["step"]]
    run(new)

    plants = []  # (id, name, has a tip)
    for row in rows(args.plants):
        command = [cli, "add-plant", args.project, row["plant"],
                   "--origin", f"{row['origin_col']},{row['origin_row']}"]
        tip = bool(row["tip_col"] or row["tip_row"])
        if tip:
            command += ["--tip", f"{row['tip_col']},{row['tip_row']}", "--frame", row["frame"] or "0"]
        plant_id = run(command).stdout.strip().splitlines()[-1]
        plants.append((plant_id, row["plant"], tip))
    lines = {name: [] for _, name, _ in plants}

    if any(tip for _, _, tip in plants):
        # Exit 3: a plant stopped early, which its log tells.
        tracked = run([cli, "track", args.project, "--all"], accepted=(0, 3))
        for line in tracked.stdout.splitlines():
            for plant_id, name, _ in plants:
                if line.startswith(f"{plant_id} {name}: "):
                    lines[name].append("track: " + line[len(f"{plant_id} {name}: "):])

    for plant_id, name, tip in plants:
        if not tip:
            lines[name].append("no tip given: not tracked, no cycles")
            continue
        found = run([cli, "find-cycles", args.project, "--plant", plant_id, "--store", "--replace"],
                    accepted=range(0, 256))
        if found.returncode == 0:
            cycles = sum(1 for line in found.stdout.splitlines() if re.match(r"^\d+,\d+,", line))
            lines[name].append(f"find-cycles: {cycles} cycles stored")
        elif "no cycles proposed" in found.stdout:
            # A plant without a period (lost early, too few samples) has none.
            lines[name].append("find-cycles: " + found.stdout.strip().replace("\n", " / "))
        else:
            sys.exit(f"find-cycles failed on plant {name} with exit code {found.returncode}")

    for _, name, _ in plants:
        with open(os.path.join(args.logs, log_name(name)), "w", encoding="utf-8") as f:
            f.write("\n".join(lines[name]) + "\n")


if __name__ == "__main__":
    main()
