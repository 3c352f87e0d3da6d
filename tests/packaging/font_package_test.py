"""The font package scripts/install-deps.sh puts in its play group, on each release: with the package
lists a machine has read (the version of fonts-liberation they offer decides) and without any (a
fresh root: its os-release's VERSION_ID decides, none on unstable). apt-cache is a stand-in that
offers the case's version or, like a machine without lists, nothing; the os-release is the case's.
Then once as this machine is: the package install-deps.sh names must be the one whose font the build
found (FONT_PACKAGE).

usage: font_package_test.py SOURCE_DIR FONT_PACKAGE
"""
import os
import subprocess
import sys
import tempfile

# Debian's own version strings of fonts-liberation: 12's is Liberation 1.x, 13's and unstable's 2.x.
BOOKWORM = "1:1.07.4-11"
TRIXIE = "1:2.1.5-3"
OLD, NEW = "fonts-liberation2", "fonts-liberation"

# Each case: the version the lists offer (None: no lists), the os-release's VERSION_ID (None: the
# field is absent; "no file": no os-release at all), the package wanted.
CASES = {
    "12 with lists": (BOOKWORM, "12", OLD),
    "12 without lists": (None, "12", OLD),
    "13 with lists": (TRIXIE, "13", NEW),
    "13 without lists": (None, "13", NEW),
    "unstable with lists": (TRIXIE, None, NEW),
    "unstable without lists": (None, None, NEW),
    "11 without lists": (None, "11", OLD),
    "14 without lists": (None, "14", NEW),
    "no os-release, no lists": (None, "no file", NEW),
    # The lists decide over the release: 12's lists on a machine being upgraded to 13, and 12 with
    # a fonts-liberation 2 from its backports.
    "12's lists on a 13 os-release": (BOOKWORM, "13", OLD),
    "12 with a backported 2.x": ("1:2.1.5-1~bpo12+1", "12", NEW),
    "a 1.x without epoch": ("1.07.4-11", "13", OLD),
}


def play_group(source, version, version_id, work):
    bin_dir = os.path.join(work, "bin")
    os.makedirs(bin_dir, exist_ok=True)
    offered = f"echo 'Package: fonts-liberation'; echo 'Version: {version}'" if version else "exit 100"
    with open(os.path.join(bin_dir, "apt-cache"), "w") as f:
        f.write(f"#!/bin/sh\n{offered}\n")
    os.chmod(os.path.join(bin_dir, "apt-cache"), 0o755)
    os_release = os.path.join(work, "os-release")
    if os.path.exists(os_release):
        os.remove(os_release)
    if version_id != "no file":
        with open(os_release, "w") as f:
            f.write('NAME="Debian GNU/Linux"\nID=debian\n')
            if version_id is not None:
                f.write(f'VERSION_ID="{version_id}"\n')
    env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}", CAR_GAME_OS_RELEASE=os_release)
    return list_play(source, env)


def list_play(source, env):
    out = subprocess.run([os.path.join(source, "scripts/install-deps.sh"), "--list", "play"], env=env,
                         capture_output=True, text=True, check=True, timeout=60).stdout.split()
    return [p for p in out if p in (OLD, NEW)]


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    source, found_package = sys.argv[1:]
    failed = False
    with tempfile.TemporaryDirectory(prefix="font-package-") as work:
        for case, (version, version_id, wanted) in CASES.items():
            got = play_group(source, version, version_id, work)
            if got != [wanted]:
                failed = True
                print(f"FAIL {case}: the play group names {got}, wanted [{wanted!r}]")
            else:
                print(f"ok {case}: {wanted}")
    got = list_play(source, dict(os.environ))
    if got != [found_package]:
        failed = True
        print(f"FAIL this machine: the play group names {got}; the build found the font of {found_package}")
    else:
        print(f"ok this machine: {found_package}, whose font the build found")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
