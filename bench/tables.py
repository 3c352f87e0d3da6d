#!/usr/bin/python3
"""The tables of scripts/bench.sh, from the figures its measures left in one folder, and the targets
beside them:

    tables.py [--smoke] RESULTS REPETITIONS RUNS LABEL...

RESULTS holds, for edition 3 and 2, frame_edN.list (the frame pieces the edition's program registers,
its --benchmark_list_tests) and frame_edN.json (Google Benchmark's results, REPETITIONS runs of
each); pace_dummy.txt, pace_xvfb_software.txt and pace_xvfb_default.txt (bench/pace.cpp's lines on
each display, its reference loop alone before and after it); and real.txt (bench/real_game.py's
lines: RUNS of every LABEL on the dummy driver and under both X renderers, the memory rounds in one
run of the first LABEL, this tree's program, under each X renderer). Of the race program's runs the
tables give the median of each figure and the worst run's page faults a frame, and each build after
the first against the first: the menu's frames a second, the play frame and the car's speed.

Every row the run asked for must be there with every figure a finite number. A missing file, row
or figure, a figure that is no number (nan and inf included) or a frame piece that reports an error
is named on the error stream after the tables of what is there, and the status is 1. The targets are
printed, met or missed, and never change the status; with --smoke, whose few frames say nothing of
speed, they are printed only to show that their figures are there.
"""
import json
import math
import pathlib
import statistics
import sys

EDITIONS = (3, 2)
# Each pace display: the table's label, its file, and the video driver the measure must have run on.
DISPLAYS = (("dummy driver", "pace_dummy.txt", "dummy"),
            ("Xvfb, software, no framebuffer acceleration", "pace_xvfb_software.txt", "x11"),
            ("Xvfb, SDL's default", "pace_xvfb_default.txt", "x11"))
# bench/pace.cpp's lines: each tag's words, then how many figures follow them, then the words after.
PACE_LINES = {"REFERENCE": (2, 2, 0), "PACE": (2, 8, 0), "SHOTS": (2, 5, 0), "SLEEP": (0, 3, 1)}
# bench/real_game.py's displays, and the figures of a REAL line after its label and renderer.
REAL_DISPLAYS = ("dummy", "software", "default")
REAL_FIGURES = 5
MEMORY_FIGURES = 6
# The most minor page faults a steady frame may take in any run of the race program.
FAULTS_WORST = 20
# The frame piece whose time a target bounds.
UPDATE_10K = "update_data/bullets:10000"
TIME_SCALE_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}

problems = []


def problem(text):
    problems.append(text)


def number(text, what):
    """text as a finite number, or None with the problem named."""
    try:
        value = float(text)
    except (TypeError, ValueError):
        value = math.nan
    if not math.isfinite(value):
        problem(f"{what}: {text!r} is no number")
        return None
    return value


def read(res, name):
    """The text of a result file, or None with the problem named."""
    try:
        return (res / name).read_text()
    except OSError as e:
        problem(f"{name}: cannot be read ({e.strerror})")
        return None


def frame_pieces(res, edition, repetitions):
    """The time in µs of each frame piece that the edition's program registers: the median of its
    runs, or its one run's; None where it is missing."""
    what = f"frame pieces, edition {edition}"
    listed = read(res, f"frame_ed{edition}.list")
    names = listed.split() if listed is not None else []
    if listed is not None and not names:
        problem(f"{what}: the program registers no frame piece")
    text = read(res, f"frame_ed{edition}.json")
    runs, errors = {}, {}
    if text is not None:
        try:
            benchmarks = json.loads(text)["benchmarks"]
        except (ValueError, KeyError, TypeError) as e:
            problem(f"frame_ed{edition}.json: no benchmark results in it ({e})")
            benchmarks = []
        kept = "median" if repetitions > 1 else None
        for b in benchmarks:
            name = b.get("run_name", b.get("name"))
            # A run that failed is reported as a run of its own, and no median is made of it.
            if b.get("error_occurred"):
                errors[name] = b.get("error_message", "no message")
            elif b.get("aggregate_name") == kept:
                runs[name] = b
    times = {}
    for name in names:
        b = runs.get(name)
        times[name] = None
        if name in errors:
            problem(f"{what}: {name} failed: {errors[name]}")
        elif b is None:
            problem(f"{what}: no figure for {name}")
        elif b.get("time_unit") not in TIME_SCALE_US:
            problem(f"{what}: {name} has no time unit")
        else:
            t = number(b.get("real_time"), f"{what}: {name}")
            times[name] = t * TIME_SCALE_US[b["time_unit"]] if t is not None else None
    return times


def records(res, name, tag, count, driver=None):
    """The count lines of the file that start with the tag, as their words, each figure checked to be
    a number and its video driver the one given; a line that is not so is named and left out."""
    text = read(res, name)
    if text is None:
        return []
    words_before, figures, words_after = PACE_LINES[tag]
    found = [line.split() for line in text.splitlines() if line.startswith(tag + " ")]
    if len(found) != count:
        problem(f"{name}: {len(found)} {tag} lines, {count} wanted")
    good = []
    for fields in found:
        wanted = 1 + words_before + figures + words_after
        if len(fields) != wanted:
            problem(f"{name}: {tag} line with {len(fields)} fields, {wanted} wanted: {' '.join(fields)}")
            continue
        checks = [number(f, f"{name}: {tag}") for f in fields[1 + words_before:1 + words_before + figures]]
        if driver is not None and words_before and fields[1] != driver:
            problem(f"{name}: {tag} line ran on the video driver {fields[1]}, not {driver}")
            continue
        if None not in checks:
            good.append(fields)
    return good


def real_rows(res, labels, runs):
    """The REAL lines by (label, display): runs of them each, every figure checked; one of the first
    label's X lines must carry the memory rounds' figures too and no other line any, the dummy
    driver's none of play."""
    text = read(res, "real.txt")
    rows = {}
    for line in (text or "").splitlines():
        if line.startswith("REAL "):
            fields = line.split()
            rows.setdefault(tuple(fields[1:3]), []).append(fields)
    kept = {}
    for label in labels:
        for display in REAL_DISPLAYS:
            what = f"the race program {label}, {display}"
            lines = rows.get((label, display), [])
            if len(lines) != runs:
                if text is not None:
                    problem(f"{what}: {len(lines)} REAL lines, {runs} wanted")
                continue
            memory = 1 if display != "dummy" and label == labels[0] else 0
            good = []
            for fields in lines:
                wanted = 3 + REAL_FIGURES + (MEMORY_FIGURES if len(fields) > 3 + REAL_FIGURES else 0)
                if len(fields) != wanted:
                    problem(f"{what}: {len(fields)} fields, {wanted} wanted: {' '.join(fields)}")
                    continue
                figures = fields[3:5] + fields[8:] if display == "dummy" else fields[3:]
                checks = [number(f, what) for f in figures]
                if display == "dummy" and fields[5:8] != ["-", "-", "-"]:
                    problem(f"{what}: figures of play {fields[5:8]}, where the dummy driver plays none")
                    continue
                if None not in checks:
                    good.append(fields)
            with_memory = sum(1 for fields in lines if len(fields) > 3 + REAL_FIGURES)
            if with_memory != memory:
                problem(f"{what}: {with_memory} runs with the memory rounds' figures, {memory} wanted")
                continue
            if len(good) == runs:
                kept[(label, display)] = good
    return kept


def real_summary(lines):
    """Of one build's runs on one display: the median menu frame, menu faults (median and worst), play
    frame, play faults (median and worst) and car speed, None for the dummy driver's play; and the
    memory figures of the run that has them."""
    def column(i, worst=False):
        if lines[0][i] == "-":
            return None
        values = [float(fields[i]) for fields in lines]
        return max(values) if worst else statistics.median(values)
    memory = next((fields[3 + REAL_FIGURES:] for fields in lines if len(fields) > 3 + REAL_FIGURES), [])
    return {"menu": column(3), "faults": column(4), "faults_worst": column(4, True), "play": column(5),
            "play_faults": column(6), "play_faults_worst": column(6, True), "speed": column(7), "memory": memory}


def ratio(a, b, what):
    if b == 0:
        problem(f"{what}: divided by a zero period")
        return None
    return a / b


def fmt_us(us):
    if us is None:
        return "MISSING"
    return f"{us / 1000:.3f} ms" if us >= 1000 else f"{us:.2f} µs"


def verdict(ok):
    return "met" if ok else "MISSED"


def main(argv):
    smoke = bool(argv) and argv[0] == "--smoke"
    argv = argv[1:] if smoke else argv
    if len(argv) < 4 or not all(a.isdigit() and int(a) >= 1 for a in argv[1:3]):
        raise SystemExit("usage: tables.py [--smoke] RESULTS REPETITIONS RUNS LABEL...")
    res, repetitions, runs, labels = pathlib.Path(argv[0]), int(argv[1]), int(argv[2]), argv[3:]

    pieces = {edition: frame_pieces(res, edition, repetitions) for edition in EDITIONS}
    names = list(pieces[3]) + [n for n in pieces[2] if n not in pieces[3]]
    for edition in EDITIONS:
        for name in names:
            if name not in pieces[edition]:
                problem(f"frame pieces, edition {edition}: {name} is not registered, though the other edition has it")
    of_runs = f"median of {repetitions} runs" if repetitions > 1 else "one run"
    print(f"\n| Frame piece (dummy driver, software renderer; {of_runs}) | edition 3 | edition 2 |")
    print("|---|---:|---:|")
    for name in names:
        print(f"| {name} | {fmt_us(pieces[3].get(name))} | {fmt_us(pieces[2].get(name))} |")

    print("\n| Pace (median frame period, 5 ms sleep included) | renderer | reference, own process | reference | play | play, 100,000 bullets | play / own reference | play / reference | 100k / play |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    paces, own = [], {}
    for label, f, driver in DISPLAYS:
        references = records(res, f, "REFERENCE", 2, driver)
        pace = records(res, f, "PACE", 1, driver)
        sleep = records(res, f, "SLEEP", 1)
        if references:
            own[f] = sum(float(r[3]) for r in references) / len(references)
        if not (references and pace and sleep):
            print(f"| {label} | MISSING |")
            continue
        _, _, renderer, ref, play, crowded, ref_w, play_w, crowded_w, r1, r2 = pace[0]
        honest = ratio(float(play), own[f], f"{f}: play over the reference alone")
        if honest is None:
            continue
        _, sleep_ms, shortest, period, paced = sleep[0]
        paces.append((label, honest, float(r2), (sleep_ms, shortest, period, paced)))
        print(f"| {label} | {renderer} | {own[f]:.3f} ms | {ref} ms | {play} ms | {crowded} ms | {honest:.3f} | {r1} | {r2} |")

    print("\n| Shots (a left click every 3 frames) | renderer | reference, own process | shots | shots / own reference | shots measured | resident memory a thousand shots |")
    print("|---|---|---:|---:|---:|---:|---:|")
    shot_rows = []
    for label, f, driver in DISPLAYS:
        shots = records(res, f, "SHOTS", 1, driver)
        honest = ratio(float(shots[0][4]), own[f], f"{f}: shots over the reference alone") if shots and f in own else None
        if honest is None:
            print(f"| {label} | MISSING |")
            continue
        _, _, renderer, ref, shot_ms, _, measured, kib = shots[0]
        shot_rows.append((label, honest))
        print(f"| {label} | {renderer} | {own[f]:.3f} ms | {shot_ms} ms | {honest:.3f} | {measured} | {float(kib):+.1f} KiB |")

    real = {key: real_summary(lines) for key, lines in real_rows(res, labels, runs).items()}
    print(f"\n| The race program ({runs} runs: medians, and the worst run's faults) | build | menu frame | minor faults a menu frame, median / worst | play frame | minor faults a play frame, median / worst | car speed in play | rise over the first round | growth a thousand shots after it (median slope) | band of the later rounds | least-squares slope | two idle minutes in the menu | shots |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for display in REAL_DISPLAYS:
        for label in labels:
            r = real.get((label, display))
            if r is None:
                print(f"| {display} | {label} | MISSING |")
                continue
            mem = r["memory"]
            play_text = "- | - | -" if r["play"] is None else (
                f"{r['play']:.2f} ms | {r['play_faults']:.1f} / {r['play_faults_worst']:.1f} | {r['speed']:.0f} px/s")
            mem_text = (f"{int(float(mem[0])):+d} KiB | {float(mem[1]):+.1f} KiB | {int(float(mem[2]))} KiB | "
                        f"{float(mem[3]):+.1f} KiB | {int(float(mem[4])):+d} KiB | {mem[5]}"
                        if mem else "- | - | - | - | - | -")
            print(f"| {display} | {label} | {r['menu']:.2f} ms | {r['faults']:.1f} / {r['faults_worst']:.1f} | "
                  f"{play_text} | {mem_text} |")
    if len(labels) > 1:
        print(f"\n| The race program, {labels[0]} against another build (medians) | against | menu frames a second | play frames a second | car speed |")
        print("|---|---|---:|---:|---:|")
        for display in REAL_DISPLAYS:
            for label in labels[1:]:
                new, old = real.get((labels[0], display)), real.get((label, display))
                if new is None or old is None:
                    print(f"| {display} | {label} | MISSING |")
                    continue
                menu = ratio(old["menu"], new["menu"], f"the race program {labels[0]}, {display}: menu frame")
                menu_text = "MISSING" if menu is None else f"{menu:.2f} x"
                if new["play"] is None:
                    print(f"| {display} | {label} | {menu_text} | - | - |")
                    continue
                play = ratio(old["play"], new["play"], f"the race program {labels[0]}, {display}: play frame")
                speed = ratio(new["speed"], old["speed"], f"the race program {label}, {display}: car speed")
                play_text = "MISSING" if play is None else f"{play:.2f} x"
                speed_text = "MISSING" if speed is None else f"{speed:.2f} x"
                print(f"| {display} | {label} | {menu_text} | {play_text} | {speed_text} |")

    print("\nTargets (a smoke run's few frames judge none of them: only their figures are checked):" if smoke
          else "\nTargets:")
    for label, honest, r2, (sleep_ms, shortest, period, paced) in paces:
        print(f"  {label}: play <= 1.02 x own-process reference: {honest:.3f} {verdict(honest <= 1.02)}; "
              f"100,000 bullets <= 1.1 x none: {r2:.3f} {verdict(r2 <= 1.10)}; "
              f"play frame at least the {sleep_ms} ms sleep and under 3 x it: shortest {shortest} ms, median {period} ms {paced}")
    for label, honest in shot_rows:
        print(f"  {label}: shots <= 1.02 x own-process reference: {honest:.3f} {verdict(honest <= 1.02)}")
    for display in REAL_DISPLAYS:
        for label in labels:
            r = real.get((label, display))
            if r is not None:
                worst = max(v for v in (r["faults_worst"], r["play_faults_worst"]) if v is not None)
                print(f"  the race program {label}, {display}: minor faults a frame <= {FAULTS_WORST} in the worst "
                      f"of {runs} runs: {worst:.1f} {verdict(worst <= FAULTS_WORST)}")
    bullet_kib = 56 * 1000 / 1024
    for (label, display), r in real.items():
        if r["memory"]:
            slope = float(r["memory"][1])
            print(f"  {display} renderer: growth a thousand shots <= 1.5 x the bullets' {bullet_kib:.1f} KiB: "
                  f"{slope:+.1f} KiB {verdict(slope <= 1.5 * bullet_kib)}")
    for edition in EDITIONS:
        if UPDATE_10K not in pieces[edition]:
            problem(f"frame pieces, edition {edition}: {UPDATE_10K}, which a target bounds, is not registered")
        v = pieces[edition].get(UPDATE_10K)
        if v is not None:
            print(f"  edition {edition}: update_data with 10,000 bullets < 100 µs: {v:.1f} µs {verdict(v < 100)}")

    for p in problems:
        print(f"tables.py: FAIL: {p}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
