"""bench/tables.py, which prints scripts/bench.sh's tables and fails the run when a figure is missing:
on a complete folder of results, with the medians of several runs or the figures of one, it prints
every row and passes; each case after that takes one thing away or spoils one figure, as a measure
that crashed or rotted would, and wants status 1, the fault named on the error stream, and no "nan"
in the tables. The results are small files written here; no measure runs.

usage: bench_tables_test.py TABLES_PY
"""
import json
import os
import re
import subprocess
import sys
import tempfile

PIECES = ("update_data/bullets:0", "update_data/bullets:10000", "refresh_menu")
DRIVERS = {"pace_dummy.txt": ("dummy", "software"), "pace_xvfb_software.txt": ("x11", "software"),
           "pace_xvfb_default.txt": ("x11", "opengl")}
# Two runs of the race program on each display, the memory rounds in the first under X.
RUNS = 2
REAL = ("REAL new dummy 7.20 0.0 - - -\n"
        "REAL new dummy 7.30 0.0 - - -\n"
        "REAL new software 7.53 0.0 5.93 0.0 1686 8 55.0 4 56.2 0 2400\n"
        "REAL new software 7.55 0.0 5.95 0.0 1681\n"
        "REAL new default 12.84 0.0 9.21 0.0 1086 -10700 56.2 9000 58.0 120 2400\n"
        "REAL new default 12.84 4.0 9.21 0.5 1086\n")
# The same runs of a compared build, slower by a tenth.
COMPARED = ("REAL 812c6e7 dummy 7.92 0.0 - - -\n"
            "REAL 812c6e7 dummy 8.03 0.0 - - -\n"
            "REAL 812c6e7 software 8.283 0.0 6.523 0.0 1533\n"
            "REAL 812c6e7 software 8.305 0.0 6.545 0.0 1528\n"
            "REAL 812c6e7 default 14.124 0.0 10.131 0.0 987\n"
            "REAL 812c6e7 default 14.124 900.0 10.131 0.0 987\n")


def frame_results(pieces, repetitions, failed=None):
    """Google Benchmark's results as bench.sh asks for them: the aggregates of each piece, or its one
    run; a failed piece is runs of its own with the error, as the library reports it."""
    runs = []
    for i, name in enumerate(pieces):
        base = {"run_name": name, "real_time": 1500.0 * (i + 1), "cpu_time": 1400.0, "time_unit": "ns"}
        if name == failed:
            runs += [dict(base, name=name, run_type="iteration", error_occurred=True,
                          error_message="the menu's textures are gone", real_time=0.0)] * repetitions
        elif repetitions == 1:
            runs.append(dict(base, name=name, run_type="iteration"))
        else:
            runs += [dict(base, name=f"{name}_{a}", run_type="aggregate", aggregate_name=a)
                     for a in ("mean", "median", "stddev", "cv")]
    return json.dumps({"context": {"edition": "3"}, "benchmarks": runs}, indent=1)


def pace_results(driver, renderer):
    return (f"REFERENCE {driver} {renderer} 5.650 2.100\n"
            f"pace of the race in play: video driver {driver}, renderer {renderer}, 2000 frames per loop\n"
            f"PACE {driver} {renderer} 5.650 5.660 6.050 2.100 2.200 2.600 1.002 1.069\n"
            f"SHOTS {driver} {renderer} 5.650 5.665 1.003 600 55.0\n"
            "SLEEP 5 5.600 5.660 met\n"
            f"REFERENCE {driver} {renderer} 5.640 2.090\n")


def write_results(folder, repetitions):
    files = {"real.txt": REAL}
    for edition in (3, 2):
        files[f"frame_ed{edition}.list"] = "\n".join(PIECES) + "\n"
        files[f"frame_ed{edition}.json"] = frame_results(PIECES, repetitions)
    for name, (driver, renderer) in DRIVERS.items():
        files[name] = pace_results(driver, renderer)
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


def edit(name, old, new, count=1):
    """A change of one file of the results: old replaced by new (a regular expression), count times."""
    def change(folder):
        path = os.path.join(folder, name)
        with open(path) as f:
            text = f.read()
        changed, n = re.subn(old, new, text, count=count, flags=re.MULTILINE)
        assert n == count, f"the case's change of {name} matched {n} times, not {count}"
        with open(path, "w") as f:
            f.write(changed)
    return change


def append(name, text):
    def change(folder):
        with open(os.path.join(folder, name), "a") as f:
            f.write(text)
    return change


def remove(name):
    return lambda folder: os.remove(os.path.join(folder, name))


def rewrite(name, text):
    def change(folder):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    return change


# Each case: what it shows, the change to the complete results, the labels and repetitions
# tables.py is given, and what its error stream must say (None: it passes).
CASES = [
    ("complete results, the medians of 2 runs", None, ["new"], 2, None),
    ("complete results, one run of each piece", None, ["new"], 1, None),
    ("a frame piece without its median", edit("frame_ed2.json", r'"aggregate_name": "median"', '"aggregate_name": "max"'),
     ["new"], 2, "frame pieces, edition 2: no figure for update_data/bullets:0"),
    ("a frame piece that failed", rewrite("frame_ed3.json", frame_results(PIECES, 2, failed="refresh_menu")),
     ["new"], 2, "frame pieces, edition 3: refresh_menu failed: the menu's textures are gone"),
    ("an edition that registers a piece fewer", edit("frame_ed2.list", r"^refresh_menu\n", ""),
     ["new"], 2, "frame pieces, edition 2: refresh_menu is not registered, though the other edition has it"),
    ("a program that registers none", rewrite("frame_ed2.list", ""),
     ["new"], 2, "frame pieces, edition 2: the program registers no frame piece"),
    ("results cut short", edit("frame_ed3.json", r"(?s)\A(.{200}).*", r"\1"),
     ["new"], 2, "frame_ed3.json: no benchmark results in it"),
    ("a frame piece whose time is nan", edit("frame_ed3.json", r'"real_time": 1500\.0', '"real_time": NaN', 4),
     ["new"], 2, "frame pieces, edition 3: update_data/bullets:0: nan is no number"),
    ("a pace figure that is nan", edit("pace_dummy.txt", r"^PACE dummy software 5\.650", "PACE dummy software nan"),
     ["new"], 2, "pace_dummy.txt: PACE: 'nan' is no number"),
    ("a pace line a figure short", edit("pace_xvfb_software.txt", r" 1\.069$", ""),
     ["new"], 2, "pace_xvfb_software.txt: PACE line with 10 fields, 11 wanted"),
    ("a pace measure that printed no shots", edit("pace_xvfb_default.txt", r"^SHOTS .*\n", ""),
     ["new"], 2, "pace_xvfb_default.txt: 0 SHOTS lines, 1 wanted"),
    ("the reference alone only once", edit("pace_dummy.txt", r"^REFERENCE .*\n", ""),
     ["new"], 2, "pace_dummy.txt: 1 REFERENCE lines, 2 wanted"),
    ("a reference of no time", edit("pace_dummy.txt", r"^(REFERENCE dummy software) 5\.6[45]0", r"\1 0", 2),
     ["new"], 2, "pace_dummy.txt: play over the reference alone: divided by a zero period"),
    ("an X measure that ran on another driver", edit("pace_xvfb_software.txt", r"^(\w+) x11", r"\1 offscreen", 4),
     ["new"], 2, "pace_xvfb_software.txt: PACE line ran on the video driver offscreen, not x11"),
    ("a pace measure that left nothing", remove("pace_xvfb_default.txt"),
     ["new"], 2, "pace_xvfb_default.txt: cannot be read"),
    ("the race program without its memory figures", edit("real.txt", r"^(REAL new software (\S+ ){4}\S+) .*$", r"\1"),
     ["new"], 2, "the race program new, software: 0 runs with the memory rounds' figures, 1 wanted"),
    ("the memory figures in two runs", edit("real.txt", r"^(REAL new default 12\.84 4\.0 9\.21 0\.5 1086)$",
                                            r"\1 -10700 56.2 9000 58.0 120 2400"),
     ["new"], 2, "the race program new, default: 2 runs with the memory rounds' figures, 1 wanted"),
    ("a race program line a figure short", edit("real.txt", r"^(REAL new software 7\.55 0\.0 5\.95) 0\.0", r"\1"),
     ["new"], 2, "the race program new, software: 7 fields, 8 wanted"),
    ("a race program figure that is inf", edit("real.txt", r"^REAL new default 12\.84", "REAL new default inf"),
     ["new"], 2, "the race program new, default: 'inf' is no number"),
    ("a race program run that printed nothing", edit("real.txt", r"^REAL new default 12\.84 4\.0 .*\n", ""),
     ["new"], 2, "the race program new, default: 1 REAL lines, 2 wanted"),
    ("play figures on the dummy driver", edit("real.txt", r"^REAL new dummy 7\.20 0\.0 - - -",
                                              "REAL new dummy 7.20 0.0 5.9 0.0 1690"),
     ["new"], 2, "the race program new, dummy: figures of play"),
    ("a compared build that left no line", None,
     ["new", "812c6e7"], 2, "the race program 812c6e7, dummy: 0 REAL lines, 2 wanted"),
    ("complete results with a compared build", append("real.txt", COMPARED), ["new", "812c6e7"], 2, None),
]


def run_case(tables_py, change, labels, repetitions):
    with tempfile.TemporaryDirectory(prefix="bench-tables-") as folder:
        write_results(folder, repetitions)
        if change is not None:
            change(folder)
        return subprocess.run([sys.executable, tables_py, "--smoke", folder, str(repetitions), str(RUNS)] + labels,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)


def check(proc, wanted, labels):
    problems = []
    if re.search(r"\bnan\b", proc.stdout, re.IGNORECASE):
        problems.append("nan in the tables")
    if wanted is None:
        if proc.returncode != 0 or proc.stderr:
            problems.append(f"status {proc.returncode}, not 0 with nothing on the error stream")
        if "MISSING" in proc.stdout:
            problems.append("a row marked MISSING")
        rows = ["| refresh_menu | 4.50 µs | 4.50 µs |", "| dummy driver | software | 5.645 ms |",
                "| default | new | 12.84 ms | 2.0 / 4.0 | 9.21 ms | 0.2 / 0.5 | 1086 px/s | -10700 KiB | +56.2 KiB |",
                "| dummy | new | 7.25 ms | 0.0 / 0.0 | - | - | - |",
                "the race program new, default: minor faults a frame <= 20 in the worst of 2 runs: 4.0 met"]
        if len(labels) > 1:
            rows += ["| default | 812c6e7 | 14.12 ms | 450.0 / 900.0 | 10.13 ms |",
                     "| default | 812c6e7 | 1.10 x | 1.10 x | 1.10 x |", "| dummy | 812c6e7 | 1.10 x | - | - |",
                     "the race program 812c6e7, default: minor faults a frame <= 20 in the worst of 2 runs: 900.0 MISSED"]
        for row in rows:
            if row not in proc.stdout:
                problems.append(f"no row starting {row!r}")
    else:
        if proc.returncode != 1:
            problems.append(f"status {proc.returncode}, not 1")
        if f"tables.py: FAIL: {wanted}" not in proc.stderr:
            problems.append(f"the error stream does not say {wanted!r}")
    return problems


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    tables_py = os.path.abspath(sys.argv[1])
    failed = False
    for what, change, labels, repetitions, wanted in CASES:
        proc = run_case(tables_py, change, labels, repetitions)
        problems = check(proc, wanted, labels)
        if problems:
            failed = True
            print(f"FAIL {what}: {'; '.join(problems)}\nstdout:\n{proc.stdout}\nstderr:\n{proc.stderr}")
        else:
            print(f"ok {what}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
