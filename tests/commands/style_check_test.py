"""scripts/ci/style.sh checks the C++ files git lists, and never none: where git cannot list them (no
checkout) or lists none, it fails saying so, where clang-format given no file would read its empty
standard input and pass. Otherwise it hands clang-format every file git lists, each whole, and
fails when clang-format does.

The script runs from a copy in a scratch tree with its shell library, a stand-in installer, and
stand-ins for git, which lists the case's files or fails as outside a checkout, and clang-format,
which writes down the files it was given and passes or fails as the case says; nothing is installed.

usage: style_check_test.py STYLE_SH
"""
import os
import shutil
import subprocess
import sys
import tempfile

GIT = """#!/bin/sh
[ "$1" = ls-files ] || exit 2
{listing}
"""
NO_CHECKOUT = 'echo "fatal: not a git repository (or any of the parent directories): .git" >&2; exit 128'
CLANG_FORMAT = """#!/bin/sh
if [ "$1" = --version ]; then echo "stand-in clang-format"; exit 0; fi
printf '%s\\n' "$@" >>"{log}"
exit {status}
"""

# Each case: what it shows, the files git lists (None: it fails, as outside a checkout), clang-format's
# exit status, and then what must come of it: the script's exit status, the end of its error stream
# (None: any) and the arguments clang-format was given (None: it never ran).
CASES = [
    ("no git checkout", None, 0, 1, "style.sh: git cannot list the C++ files to check (above)\n", None),
    ("git lists no C++ file", [], 0, 1, "style.sh: git lists no C++ file to check\n", None),
    ("three files in style, one name with a space", ["src/a.cpp", "src/a.h", "tools/gen art.cpp"], 0, 0, None,
     ["--dry-run", "--Werror", "src/a.cpp", "src/a.h", "tools/gen art.cpp"]),
    ("a file out of style", ["src/a.cpp"], 1, 1, None, ["--dry-run", "--Werror", "src/a.cpp"]),
]


def scratch_tree(style_sh, root, listed, status):
    log = os.path.join(root, "clang-format.log")
    tree = os.path.join(root, "tree")
    bin_dir = os.path.join(root, "bin")
    for d in (os.path.join(tree, "scripts", "ci"), os.path.join(tree, "scripts", "lib"), bin_dir):
        os.makedirs(d)
    shutil.copy(style_sh, os.path.join(tree, "scripts", "ci", "style.sh"))
    shutil.copy(os.path.join(os.path.dirname(style_sh), "..", "lib", "common.sh"), os.path.join(tree, "scripts", "lib"))
    listing = NO_CHECKOUT if listed is None else "".join(f"echo '{name}'\n" for name in listed)
    stand_ins = {os.path.join(tree, "scripts", "install-deps.sh"): "#!/bin/sh\nexit 0\n",
                 os.path.join(bin_dir, "git"): GIT.format(listing=listing),
                 os.path.join(bin_dir, "clang-format"): CLANG_FORMAT.format(log=log, status=status)}
    for path, text in stand_ins.items():
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))
    return tree, env, log


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    style_sh = os.path.abspath(sys.argv[1])
    failed = False
    for what, listed, clang_status, status, err_end, given in CASES:
        with tempfile.TemporaryDirectory(prefix="style-check-") as root:
            tree, env, log = scratch_tree(style_sh, root, listed, clang_status)
            proc = subprocess.run(["scripts/ci/style.sh"], cwd=tree, env=env, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=120)
            calls = open(log).read().splitlines() if os.path.exists(log) else None
        problems = []
        if proc.returncode != status:
            problems.append(f"status {proc.returncode}, not {status}")
        if err_end is not None and not proc.stderr.endswith(err_end):
            problems.append(f"its error stream does not end {err_end!r}")
        if calls != given:
            problems.append(f"clang-format was given {calls}, not {given}")
        if problems:
            failed = True
            print(f"FAIL style.sh, {what}: {'; '.join(problems)}; stdout {proc.stdout!r}, stderr {proc.stderr!r}")
        else:
            print(f"ok style.sh, {what}: status {status}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
