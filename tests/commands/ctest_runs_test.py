"""The scripts that run the suite through ctest, and what they make of its outcome. scripts/test.sh
gives the tests a fresh home, its XDG directories inside it, and fails, naming what it finds (ten
paths at most), when anything is left in it, an empty directory included; the home is removed
afterwards. scripts/test.sh, scripts/ci/sanitize.sh (its labels unit, reliability, soak_long) and
scripts/ci/flood.sh (flood_long) fail when a test fails, and when a build or a label they run has no
test at all, which ctest alone takes for a pass.

Each script runs from a copy in a scratch tree with its shell library, a stand-in installer and a
stand-in cmake on PATH that write down that they ran: nothing is installed, configured or built.
The build directory holds the case's own CTestTestfile.cmake, small shell commands that the real
ctest runs. The scripts' own HOME is a scratch directory too, with XDG directories inside it as a
desktop session sets them, so that a script that passed either on to the tests would not write in
this machine's home, and so is their TMPDIR, where a home that is not removed stays.

usage: ctest_runs_test.py SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

STAND_IN = """#!/bin/sh
echo "{name} $*" >>"{log}"
"""

# The tests' commands (sh), which take the XDG directories as programs do, $HOME's by default. OUT
# is a scratch directory outside the tests' home, where they say where that home was.
QUIET = 'echo "$HOME" >"$OUT/home"'
SHADER_CACHE = QUIET + ' && d=${XDG_CACHE_HOME:-$HOME/.cache}/mesa_shader_cache && mkdir -p "$d" && : >"$d/index"'
XDG_CONFIG = QUIET + ' && d=${XDG_CONFIG_HOME:-$HOME/.config}/car-game && mkdir -p "$d" && : >"$d/settings"'
XDG_DATA = QUIET + ' && d=${XDG_DATA_HOME:-$HOME/.local/share}/recently-used && mkdir -p "$d" && : >"$d/list"'
EMPTY_DIR = QUIET + ' && mkdir "$HOME/.local"'
DOT_FILE = QUIET + ' && : >"$HOME/.xsession-errors"'
TWELVE = QUIET + ' && for i in 01 02 03 04 05 06 07 08 09 10 11 12; do : >"$HOME/f$i"; done'
FAILS = QUIET + " && exit 1"
NOT_EMPTY = 'test -z "$(ls -A "$HOME")" || { echo "the fresh home holds $(ls -A "$HOME")"; exit 1; }'

WROTE = "test.sh: the tests wrote in their home directory: "


def names(*paths):
    """A message that ends naming these paths, in find's order."""
    return lambda err: err.endswith(WROTE + "".join(f"{p} " for p in paths) + "\n")


def names_ten_of_twelve(err):
    named = err.rsplit(WROTE, 1)[-1].split() if WROTE in err else []
    return len(set(named)) == 10 and set(named) <= {f"./f{i:02}" for i in range(1, 13)}


# Each case: what it shows, the script, its build directory, the tests there (name, label, command),
# whether it must pass, and a test of the error stream of a failure (None: any).
CASES = [
    ("test.sh: the tests leave their home empty", "scripts/test.sh", "build",
     [("quiet", "unit", QUIET), ("starts-empty", "e2e", NOT_EMPTY)], True, None),
    ("test.sh: Mesa's shader cache in the home", "scripts/test.sh", "build",
     [("quiet", "unit", QUIET), ("cache", "e2e", SHADER_CACHE)], False,
     names("./.cache", "./.cache/mesa_shader_cache", "./.cache/mesa_shader_cache/index")),
    ("test.sh: a file in XDG_CONFIG_HOME", "scripts/test.sh", "build", [("config", "unit", XDG_CONFIG)], False,
     names("./.config", "./.config/car-game", "./.config/car-game/settings")),
    ("test.sh: a file in XDG_DATA_HOME, three levels named", "scripts/test.sh", "build",
     [("data", "unit", XDG_DATA)], False, names("./.local", "./.local/share", "./.local/share/recently-used")),
    ("test.sh: an empty directory in the home", "scripts/test.sh", "build", [("dir", "unit", EMPTY_DIR)], False,
     names("./.local")),
    ("test.sh: a dot file in the home", "scripts/test.sh", "build", [("dot", "unit", DOT_FILE)], False,
     names("./.xsession-errors")),
    ("test.sh: twelve files, ten named", "scripts/test.sh", "build", [("twelve", "unit", TWELVE)], False,
     names_ten_of_twelve),
    ("test.sh: a test fails", "scripts/test.sh", "build", [("quiet", "unit", QUIET), ("fails", "unit", FAILS)],
     False, None),
    ("test.sh: a build without tests", "scripts/test.sh", "build", [], False, None),
    ("sanitize.sh: every label passes", "scripts/ci/sanitize.sh", "build-asan",
     [("u", "unit", QUIET), ("r", "reliability", QUIET), ("s", "soak_long", QUIET)], True, None),
    ("sanitize.sh: a unit test fails", "scripts/ci/sanitize.sh", "build-asan",
     [("u", "unit", FAILS), ("r", "reliability", QUIET), ("s", "soak_long", QUIET)], False, None),
    ("sanitize.sh: no soak_long test", "scripts/ci/sanitize.sh", "build-asan",
     [("u", "unit", QUIET), ("r", "reliability", QUIET)], False, None),
    ("sanitize.sh: no unit test", "scripts/ci/sanitize.sh", "build-asan",
     [("r", "reliability", QUIET), ("s", "soak_long", QUIET)], False, None),
    ("flood.sh: the flood passes", "scripts/ci/flood.sh", "build-flood", [("f", "flood_long", QUIET)], True, None),
    ("flood.sh: no flood_long test", "scripts/ci/flood.sh", "build-flood", [("u", "unit", QUIET)], False, None),
]


def scratch_tree(source, script, build, tests, root):
    """root/SCRIPT with the shell library, a stand-in installer, build/CTestTestfile.cmake and bin/cmake;
    returns the environment whose PATH finds that cmake first, the log the stand-ins write and the
    directory the tests write in."""
    log = os.path.join(root, "ran.log")
    out = os.path.join(root, "out")
    bin_dir = os.path.join(root, "bin")
    outer_home = os.path.join(root, "outer-home")
    tmp = os.path.join(root, "tmp")
    for d in (tmp, os.path.join(root, "scripts", "lib"), os.path.join(root, os.path.dirname(script)),
              os.path.join(root, build), bin_dir, out, outer_home):
        os.makedirs(d, exist_ok=True)
    shutil.copy(os.path.join(source, script), os.path.join(root, script))
    shutil.copy(os.path.join(source, "scripts", "lib", "common.sh"), os.path.join(root, "scripts", "lib"))
    for path, name in ((os.path.join(root, "scripts", "install-deps.sh"), "install-deps.sh"),
                       (os.path.join(bin_dir, "cmake"), "cmake")):
        with open(path, "w") as f:
            f.write(STAND_IN.format(name=name, log=log))
        os.chmod(path, 0o755)
    with open(os.path.join(root, build, "CTestTestfile.cmake"), "w") as f:
        for name, label, command in tests:
            f.write(f"add_test({name} /bin/sh -c [=[{command}]=])\n"
                    f'set_tests_properties({name} PROPERTIES LABELS "{label}")\n')
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "CAR_GAME_", "BUILD_DIR"))}
    env.update(PATH=bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"), HOME=outer_home, OUT=out,
               TMPDIR=tmp, CAR_GAME_JOBS="1", XDG_CACHE_HOME=os.path.join(outer_home, ".cache"),
               XDG_CONFIG_HOME=os.path.join(outer_home, ".config"),
               XDG_DATA_HOME=os.path.join(outer_home, ".local", "share"))
    for variable in ("ASAN_BUILD_DIR", "FLOOD_BUILD_DIR"):
        env.pop(variable, None)
    return env, log, out


def problems_of(case, proc, ran, out, outer_home):
    what, script, _, tests, passes, err_ok = case
    problems = []
    if passes and proc.returncode != 0:
        problems.append(f"status {proc.returncode}, not 0")
    if not passes and proc.returncode == 0:
        problems.append("status 0: it passed")
    steps = [line.split(" ", 1)[0] for line in ran]
    if steps[:1] != ["install-deps.sh"] or "cmake" not in steps:
        problems.append(f"ran {ran}, not the installer and cmake's stand-ins")
    if not passes and err_ok is not None and not err_ok(proc.stderr):
        problems.append("its error stream does not name what was left as it should")
    if script == "scripts/test.sh" and tests:
        home_file = os.path.join(out, "home")
        home = open(home_file).read().strip() if os.path.exists(home_file) else ""
        if not home:
            problems.append("the tests did not run")
        elif home == outer_home:
            problems.append("the tests ran in the script's own home, not in a fresh one")
        elif os.path.exists(home):
            problems.append(f"the tests' home {home} is left after the run")
        if os.listdir(outer_home):
            problems.append(f"the script's own home holds {os.listdir(outer_home)}")
    return problems


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    source = os.path.abspath(sys.argv[1])
    failed = False
    for case in CASES:
        what, script, build, tests = case[:4]
        with tempfile.TemporaryDirectory(prefix="ctest-runs-") as root:
            env, log, out = scratch_tree(source, script, build, tests, root)
            proc = subprocess.run([script], cwd=root, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                  text=True, timeout=300)
            ran = open(log).read().splitlines() if os.path.exists(log) else []
            problems = problems_of(case, proc, ran, out, env["HOME"])
        if problems:
            failed = True
            print(f"FAIL {what}: {'; '.join(problems)}\n  stdout {proc.stdout[-600:]!r}\n  stderr {proc.stderr[-600:]!r}")
        else:
            print(f"ok {what}: {'passes' if case[4] else f'fails, status {proc.returncode}'}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
