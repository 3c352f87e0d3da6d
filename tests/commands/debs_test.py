"""The package check's comparisons of built .deb files (scripts/lib/debs.sh), on small .deb files that
dpkg-deb builds here from trees of two files. same_debs passes two builds of one tree and fails, with
dpkg-deb's views of both compared, on a pair that differs in a file's mode, its bytes alone, its time,
or a file more; deb_stamps_are passes a .deb whose every time stamp is the one asked for and fails
on one file or control file of another time, naming the archive.

usage: debs_test.py DEBS_SH
"""
import os
import shutil
import subprocess
import sys
import tempfile

STAMP = 1700000000  # every file's time in the trees, and SOURCE_DATE_EPOCH, which dpkg-deb clamps to
DAY = 86400

CONTROL = """Package: fixture
Version: 1.0
Architecture: all
Maintainer: Nobody <nobody@example.org>
Description: a fixture of the comparison tests
"""


def tree(root, name, change=None, older=()):
    """A package tree: its control file, a program and a data file, every time STAMP but the paths of
    older, a day before; change(tree) spoils it first."""
    top = os.path.join(root, name)
    for d in ("DEBIAN", "usr/games", "usr/share/fixture"):
        os.makedirs(os.path.join(top, d))
    files = {"DEBIAN/control": (CONTROL, 0o644), "usr/games/fixture": ("#!/bin/sh\necho a\n", 0o755),
             "usr/share/fixture/road.txt": ("a road\n", 0o644)}
    for path, (text, mode) in files.items():
        with open(os.path.join(top, path), "w") as f:
            f.write(text)
        os.chmod(os.path.join(top, path), mode)
    if change:
        change(top)
    for d, dirs, names in os.walk(top):
        for n in names + dirs:
            path = os.path.join(d, n)
            when = STAMP - DAY if os.path.relpath(path, top) in older else STAMP
            os.utime(path, (when, when))
    os.utime(top, (STAMP, STAMP))
    return top


def write(path, text):
    def change(top):
        with open(os.path.join(top, path), "w") as f:
            f.write(text)
    return change


def mode(path, bits):
    return lambda top: os.chmod(os.path.join(top, path), bits)


def build(root, name, change=None, older=()):
    top = tree(root, name, change, older)
    deb = os.path.join(root, name + ".deb")
    env = dict(os.environ, SOURCE_DATE_EPOCH=str(STAMP))
    subprocess.run(["dpkg-deb", "--root-owner-group", "-Zgzip", "--build", top, deb], env=env, check=True,
                   capture_output=True, timeout=120)
    shutil.rmtree(top)
    return deb


# same_debs: what the pair shows, the change to the second tree and the paths there a day older
# (neither: built again alike), and what dpkg-deb's compared views must show of it on the error
# stream (None: nothing, the bytes alone decide).
PAIRS = [
    ("one tree built twice", None, (), None),
    ("the program's mode 0644 instead of 0755", mode("usr/games/fixture", 0o644), (), "> -rw-r--r--"),
    ("one byte of the program", write("usr/games/fixture", "#!/bin/sh\necho b\n"), (), None),
    ("the data file a day older", None, ("usr/share/fixture/road.txt",), "2023-11-13"),
    ("a file more", write("usr/share/fixture/extra.txt", "x\n"), (), "extra.txt"),
]

# deb_stamps_are: what the .deb shows, the paths of its tree a day older, and the archive a failure
# must name (None: it passes).
STAMPS = [
    ("every time stamp the release's", (), None),
    ("a data file a day older", ("usr/share/fixture/road.txt",), "--fsys-tarfile"),
    ("a directory a day older", ("usr/share/fixture",), "--fsys-tarfile"),
    ("the control file a day older", ("DEBIAN/control",), "--ctrl-tarfile"),
]

RUN = 'set -euo pipefail; fail() { echo "FAIL: $*" >&2; exit 1; }; . "$1"; shift; "$@"'


def run(debs_sh, *args):
    env = dict(os.environ, TZ="UTC")  # dpkg-deb --contents shows the times in UTC
    return subprocess.run(["bash", "-c", RUN, "debs", debs_sh, *args], env=env, capture_output=True, text=True,
                          timeout=120)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    debs_sh = os.path.abspath(sys.argv[1])
    failed = False
    with tempfile.TemporaryDirectory(prefix="debs-") as root:
        base = build(root, "base")
        for what, change, older, shown in PAIRS:
            other = build(root, "other", change, older)
            proc = run(debs_sh, "same_debs", base, other)
            os.remove(other)
            alike = change is None and not older
            problems = []
            sums = proc.stdout.split()
            if len(sums) != 4 or sums[1] != base or sums[3] != other:
                problems.append(f"not the two checksums on the standard output: {proc.stdout!r}")
            if alike:
                if proc.returncode != 0 or proc.stderr:
                    problems.append(f"status {proc.returncode}, error stream {proc.stderr!r}: not the same")
            else:
                if proc.returncode != 1 or not proc.stderr.endswith(
                        "FAIL: the two builds gave different .deb files (above)\n"):
                    problems.append(f"status {proc.returncode}, error stream {proc.stderr!r}: taken for the same")
                if shown and shown not in proc.stderr:
                    problems.append(f"dpkg-deb's views do not show {shown!r}: {proc.stderr!r}")
            if problems:
                failed = True
                print(f"FAIL same_debs, {what}: {'; '.join(problems)}")
            else:
                print(f"ok same_debs, {what}: {'the same' if alike else 'different'}")
        for what, older, part in STAMPS:
            deb = build(root, "stamped", older=older)
            proc = run(debs_sh, "deb_stamps_are", deb, str(STAMP))
            os.remove(deb)
            if part is None:
                ok = proc.returncode == 0 and not proc.stderr
            else:
                ok = proc.returncode == 1 and proc.stderr == (
                    f"FAIL: dpkg-deb {part}: time stamps {STAMP - DAY} {STAMP}, not {STAMP} "
                    "(SOURCE_DATE_EPOCH or the changelog)\n")
            if ok:
                print(f"ok deb_stamps_are, {what}: {'passes' if part is None else 'fails on ' + part}")
            else:
                failed = True
                print(f"FAIL deb_stamps_are, {what}: status {proc.returncode}, error stream {proc.stderr!r}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
