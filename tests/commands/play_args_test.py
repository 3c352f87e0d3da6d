"""scripts/play.sh and its arguments: no argument starts the race, ed2 the chase; -h and --help print
the usage line and start nothing; anything else is refused with the usage line on the error stream and
status 2, before anything is installed or built.

The script runs from a copy in a scratch tree whose installer, cmake and programs are stand-ins that
write down that they ran: nothing is installed, built or played for real.

usage: play_args_test.py PLAY_SH
"""
import os
import shutil
import subprocess
import sys
import tempfile

USAGE_END = "[ed2]   (no argument: the race, car_game; ed2: the chase, car_game_ed2)\n"

# The arguments, and the program that starts: None for the usage line on the standard output and
# status 0, "refused" for the usage line on the error stream and status 2.
CASES = [
    ([], "car_game"),
    (["ed2"], "car_game_ed2"),
    (["-h"], None),
    (["--help"], None),
    (["foo"], "refused"),
    (["ED2"], "refused"),
    (["ed3"], "refused"),
    ([""], "refused"),
    (["ed2", "ed2"], "refused"),
    (["--help", "ed2"], "refused"),
    (["-x"], "refused"),
]

STAND_IN = """#!/bin/sh
echo "{name} $*" >>"{log}"
"""
PROGRAM = """#!/bin/sh
echo "{name} $*" >>"{log}"
echo "{name} started"
"""


def scratch_tree(play_sh, root):
    """root/scripts/play.sh with its shell library, a stand-in installer beside it, build/run/ with stand-in programs, and
    bin/cmake; returns the environment whose PATH finds that cmake first, and the log they all write."""
    log = os.path.join(root, "ran.log")
    scripts = os.path.join(root, "scripts")
    run = os.path.join(root, "build", "run")
    bin_dir = os.path.join(root, "bin")
    for d in (scripts, run, bin_dir):
        os.makedirs(d)
    shutil.copy(play_sh, os.path.join(scripts, "play.sh"))
    # The shell library that play.sh sources, as the sources have it.
    os.makedirs(os.path.join(scripts, "lib"))
    shutil.copy(os.path.join(os.path.dirname(play_sh), "lib", "common.sh"), os.path.join(scripts, "lib"))
    files = {os.path.join(scripts, "install-deps.sh"): STAND_IN.format(name="install-deps.sh", log=log),
             os.path.join(bin_dir, "cmake"): STAND_IN.format(name="cmake", log=log)}
    for name in ("car_game", "car_game_ed2"):
        files[os.path.join(run, name)] = PROGRAM.format(name=name, log=log)
    for path, text in files.items():
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))
    return env, log


def run_case(play_sh, args, outcome):
    with tempfile.TemporaryDirectory(prefix="play-args-") as root:
        env, log = scratch_tree(play_sh, root)
        proc = subprocess.run(["scripts/play.sh"] + args, cwd=root, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)
        ran = open(log).read().splitlines() if os.path.exists(log) else []
    usage = "usage: scripts/play.sh " + USAGE_END
    problems = []
    if outcome == "refused":
        if proc.returncode != 2:
            problems.append(f"status {proc.returncode}, not 2")
        if proc.stdout or not proc.stderr.endswith(usage) or proc.stderr.count("\n") != 2:
            problems.append("not one line saying what is wrong and the usage line on the error stream alone")
        if ran:
            problems.append(f"ran {ran} before refusing")
    elif outcome is None:
        if proc.returncode != 0 or proc.stdout != usage or proc.stderr:
            problems.append(f"status {proc.returncode}: not the usage line alone on the standard output, status 0")
        if ran:
            problems.append(f"ran {ran} for the usage line")
    else:
        steps = [line.split(" ", 1)[0] for line in ran]
        if proc.returncode != 0 or proc.stdout != f"{outcome} started\n":
            problems.append(f"status {proc.returncode}, did not start {outcome}")
        if steps != ["install-deps.sh", "cmake", "cmake", outcome] or ran[0] != "install-deps.sh play":
            problems.append(f"ran {ran}, not the play group's installer, cmake's configure and build, {outcome}")
    return problems, proc


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    play_sh = os.path.abspath(sys.argv[1])
    failed = False
    for args, outcome in CASES:
        problems, proc = run_case(play_sh, args, outcome)
        what = "refused" if outcome == "refused" else "usage" if outcome is None else outcome
        if problems:
            failed = True
            print(f"FAIL play.sh {args}: {'; '.join(problems)}; stdout {proc.stdout!r}, stderr {proc.stderr!r}")
        else:
            print(f"ok play.sh {args}: {what}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
