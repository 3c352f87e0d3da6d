"""The installed launchers (car-game, car-game-ed2) over an install of this build into a scratch
prefix. The install holds the font as the build's font mode makes it (a copy with its licence, or a
link to the system's Liberation Sans); then one of the game's files is taken away or its font link
broken at a time: the launcher names the first missing file by its real path (no "..") and says
what to do, reinstall the game, mend the broken link of a moved or extracted tree, or install the
font package; a whole install starts the game, which, without a display here, says so itself. Where
the font package has moved its file (the system upgraded past the release the package was built
on: the system's font directory is swapped for a scratch one in a private mount namespace), the
game starts from a directory of links in the player's cache, to the images and the font's new
place, or, with no cache directory to make it in, says what to do; the cache directory is
XDG_CACHE_HOME where that is an absolute path, else $HOME/.cache (a relative XDG_CACHE_HOME is not one).
The launcher hands over to the game: its process becomes the game's (the same PID), so that a signal
sent to the launcher reaches the game. Each run starts from an unrelated directory.

usage: launcher_test.py CMAKE BUILD_DIR CONFIGURED_PREFIX copy|system FONT_PACKAGE FONT FONT_PLACE...
(FONT: the build's Liberation Sans, of FONT_PACKAGE; FONT_PLACE: where Debian releases keep it)
"""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile

from cargame.messages import NO_DISPLAY_STDERR
from cargame.run import exit_text, game_env

WAIT_S = 60.0
SKIPPED = 77
DATA = "share/games/car-game"
FONT = f"{DATA}/font/arial.ttf"
PROGRAMS = {"car-game": "car_game", "car-game-ed2": "car_game_ed2"}
# The images each edition loads, in the order it loads them (src/graphics.cpp): the chase has no
# finish line.
RACE_IMAGES = ["main_car", "enemy_car", "barrage", "road", "bullet", "menu", "boutton", "finish_line"]
IMAGES = {"car-game": RACE_IMAGES, "car-game-ed2": RACE_IMAGES[:-1]}
FONTS_DIR = "/usr/share/fonts/truetype"
# The player's cache directory of the game, where it runs from links when the font has moved.
CACHE_DIR = "car-game"
# A stand-in for the race's program: says where it was started, and where its font and one image are.
STAND_IN = '#!/bin/sh\npwd -P\nreadlink -f font/arial.ttf IMG/road.bmp\n'
# A stand-in that says its PID, then waits to be ended.
WAITING_STAND_IN = '#!/bin/sh\necho $$\nexec sleep 600\n'


def reinstall(launcher, path):
    return f"{launcher}: the game's file {path} is missing; reinstall the game.\n"


def broken_link(launcher, link, target, places, package, system_font):
    found = [p for p in places if os.path.isfile(p)]
    mend = (f"make it a link to {found[0]}, this system's Liberation Sans" if found
            else f"install the package {package} and make it a link to its {system_font}")
    return f"{launcher}: the font link {link} is broken: it points to {target}, which is not there; {mend}.\n"


def relink(root, target):
    font = os.path.join(root, FONT)
    os.remove(font)
    os.symlink(target, font)


def main():
    if len(sys.argv) < 8 or sys.argv[4] not in ("copy", "system"):
        raise SystemExit(__doc__)
    cmake, build, configured, mode, package, system_font = sys.argv[1:7]
    places = sys.argv[7:]
    other_place = next(p for p in places if p != system_font)
    lose = lambda path: lambda root: os.remove(os.path.join(root, path))  # noqa: E731

    def whole(root):
        # A link as a package installed outside /usr holds it: absolute, to the system's font.
        if mode == "system":
            relink(root, system_font)

    def as_installed(root, launcher):
        """What the install's own font link says once moved here with the tree."""
        font = os.path.join(root, FONT)
        target = os.path.normpath(os.path.join(os.path.dirname(font), os.readlink(font)))
        if os.path.isfile(target):
            return None
        return broken_link(launcher, font, target, places, package, system_font)

    # Each case: the launcher, what is done to the install, and (status, stdout, stderr) expected,
    # given the prefix; stderr None: the game itself starts and says it has no display.
    cases = {
        "whole_race": ("car-game", whole, lambda p: (1, "", None)),
        "whole_chase": ("car-game-ed2", whole, lambda p: (1, "", None)),
        "chase_without_finish_line": ("car-game-ed2", lambda r: (whole(r), lose(f"{DATA}/IMG/finish_line.bmp")(r)),
                                      lambda p: (1, "", None)),
        "no_program": ("car-game", lose("libexec/car-game/car_game"),
                       lambda p: (1, "", f"car-game: the game program {p}/libexec/car-game/car_game is missing; "
                                         "reinstall the game.\n")),
        "no_font": ("car-game-ed2", lose(FONT), lambda p: (1, "", reinstall("car-game-ed2", f"{p}/{FONT}"))),
        "font_link_relative_broken": (
            "car-game", lambda r: relink(r, "../../../fonts/truetype/liberation2/LiberationSans-Regular.ttf"),
            lambda p: (1, "", broken_link("car-game", f"{p}/{FONT}",
                                          f"{p}/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                          places, package, system_font))),
        "font_link_absolute_broken": (
            "car-game-ed2", lambda r: relink(r, f"{r}-gone/share/fonts/LiberationSans-Regular.ttf"),
            lambda p: (1, "", broken_link("car-game-ed2", f"{p}/{FONT}", f"{p}-gone/share/fonts/LiberationSans-Regular.ttf",
                                          places, package, system_font))),
    }
    if mode == "system":
        cases["font_link_as_installed"] = ("car-game", lambda r: None,
                                           lambda p: (1, "", as_installed(p, "car-game")))
    for launcher, images in IMAGES.items():
        for image in images:
            path = f"{DATA}/IMG/{image}.bmp"
            cases[f"{launcher}_no_{image}"] = (launcher, lambda r, path=path: (whole(r), lose(path)(r)),
                                               lambda p, path=path, launcher=launcher: (1, "", reinstall(launcher, f"{p}/{path}")))

    failed = False

    def run(case, prefix, command, env, expected):
        nonlocal failed
        status, stdout, stderr = expected
        if stderr is None:
            stderr = NO_DISPLAY_STDERR
        proc = subprocess.run(command, cwd=elsewhere, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=WAIT_S)
        if (proc.returncode, proc.stdout, proc.stderr) != (status, stdout, stderr):
            failed = True
            print(f"FAIL {case}: status {proc.returncode}, stdout {proc.stdout!r}, stderr {proc.stderr!r}; "
                  f"wanted status {status}, stdout {stdout!r}, stderr {stderr!r}")
        else:
            print(f"ok {case}: {(proc.stdout + proc.stderr).strip()}")

    with tempfile.TemporaryDirectory(prefix="launchers-") as scratch, game_env() as (env, _):
        work = os.path.realpath(scratch)
        installed = os.path.join(work, "installed")
        subprocess.run([cmake, "--install", build, "--prefix", installed], check=True,
                       stdout=subprocess.DEVNULL, timeout=600)
        elsewhere = os.path.join(work, "elsewhere")
        os.makedirs(elsewhere)
        env["XDG_CACHE_HOME"] = os.path.join(work, "cache")

        # The install holds the font as the mode makes it.
        font = os.path.join(installed, FONT)
        licence = os.path.join(installed, DATA, "font", "LICENSE")
        if mode == "copy":
            good = (not os.path.islink(font) and os.path.isfile(licence)
                    and open(font, "rb").read() == open(system_font, "rb").read())
        else:
            link = os.readlink(font) if os.path.islink(font) else ""
            linked = os.path.normpath(os.path.join(configured, DATA, "font", link))
            good = linked == system_font and not os.path.exists(licence)
        if not good:
            failed = True
            print(f"FAIL install: font/arial.ttf is not the {mode} font mode's ({system_font})")
        else:
            print(f"ok install: font/arial.ttf as the {mode} font mode makes it")

        for case, (launcher, change, says) in cases.items():
            prefix = os.path.join(work, case)
            shutil.copytree(installed, prefix, symlinks=True)
            change(prefix)
            expected = says(prefix)
            # The launcher falls back to the configured place of the program where that one is there.
            if case == "no_program" and os.access(f"{configured}/libexec/car-game/car_game", os.X_OK):
                expected = (1, "", None)
            run(case, prefix, [os.path.join(prefix, "games", launcher)], env, expected)
            shutil.rmtree(prefix)

        # The launcher hands over to the game: the PID the game says is the launcher's, and the signal
        # sent to the launcher ends the game.
        prefix = os.path.join(work, "hands_over")
        shutil.copytree(installed, prefix, symlinks=True)
        whole(prefix)
        stand_in = os.path.join(prefix, "libexec/car-game/car_game")
        os.remove(stand_in)
        with open(stand_in, "w") as f:
            f.write(WAITING_STAND_IN)
        os.chmod(stand_in, 0o755)
        game = subprocess.Popen([os.path.join(prefix, "games", "car-game")], cwd=elsewhere, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        said = ""
        try:
            ready, _, _ = select.select([game.stdout], [], [], WAIT_S)
            said = game.stdout.readline().strip() if ready else ""
            os.kill(game.pid, signal.SIGTERM)
            status = game.wait(timeout=WAIT_S)
            if said != str(game.pid) or status != -signal.SIGTERM:
                failed = True
                print(f"FAIL hands_over: the launcher's process {game.pid} did not become the game, which says it is "
                      f"{said!r}; {exit_text(status)} after SIGTERM to the launcher")
            else:
                print(f"ok hands_over: the game runs as the launcher's process {game.pid}, which SIGTERM ended")
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
            if said.isdigit() and said != str(game.pid):
                # The game the launcher left behind as a process of its own.
                try:
                    os.kill(int(said), signal.SIGKILL)
                except ProcessLookupError:
                    pass
            game.stdout.close()
            game.stderr.close()
        shutil.rmtree(prefix)

        # The package's link, to the font's place on the build's release, where that place is empty:
        # in a mount namespace of this test's own (and a user namespace, run by a user), the system's
        # font directory is a scratch one. A chroot whose root is no mount point has none.
        unshare = ["unshare", "--mount"] if os.geteuid() == 0 else ["unshare", "--map-root-user", "--mount"]
        probe = subprocess.run(unshare + ["true"], capture_output=True, text=True)
        if probe.returncode != 0:
            print(f"SKIPPED font_moved, font_lost, font_package_gone: no private mount namespace here: {probe.stderr}")
            sys.exit(1 if failed else SKIPPED)
        prefix = os.path.join(work, "package")
        shutil.copytree(installed, prefix, symlinks=True)
        relink(prefix, system_font)
        shutil.copy(system_font, os.path.join(work, "font.ttf"))
        stand_in = os.path.join(prefix, "libexec/car-game/car_game")
        os.remove(stand_in)
        with open(stand_in, "w") as f:
            f.write(STAND_IN)
        os.chmod(stand_in, 0o755)
        launcher = os.path.join(prefix, "games", "car-game")
        link = os.path.join(prefix, FONT)
        moved = f"mkdir -p {os.path.dirname(other_place)} && cp {work}/font.ttf {other_place}"
        no_cache = {k: v for k, v in env.items() if k not in ("HOME", "XDG_CACHE_HOME")}
        home = os.path.join(work, "home")
        home_cache = dict(no_cache, HOME=home)
        relative_cache = dict(no_cache, HOME=home, XDG_CACHE_HOME="cache")
        relative_cache_no_home = dict(no_cache, XDG_CACHE_HOME="cache")

        def started_in(cache):
            return (0, f"{cache}/{CACHE_DIR}\n{other_place}\n{prefix}/{DATA}/IMG/road.bmp\n", "")
        cannot_start = (1, "", f"car-game: the font link {link} points to {system_font}, which is missing, and this "
                               f"system's Liberation Sans is {other_place}; the game cannot start from a directory "
                               "of links to it in $HOME/.cache: set XDG_CACHE_HOME to a directory of yours, or "
                               "install the game's package built on this Debian release.\n")
        namespace = {
            "font_moved": (moved, env, started_in(env["XDG_CACHE_HOME"])),
            "font_moved_home_cache": (moved, home_cache, started_in(f"{home}/.cache")),
            "font_moved_relative_cache": (moved, relative_cache, started_in(f"{home}/.cache")),
            "font_moved_no_cache": (moved, no_cache, cannot_start),
            "font_moved_relative_cache_no_home": (moved, relative_cache_no_home, cannot_start),
            "font_lost": ("true", env, (1, "", f"car-game: the font link {link} points to {system_font}, which is missing, "
                                          f"though the package {package} is installed; reinstall it "
                                          f"(apt-get install --reinstall {package}).\n")),
            "font_package_gone": ("mount -t tmpfs none /var/lib/dpkg", env,
                                  (1, "", f"car-game: the font link {link} points to {system_font}, which is missing; "
                                          f"install the package {package}.\n")),
        }
        for case, (then, case_env, expected) in namespace.items():
            script = f"mount -t tmpfs none {FONTS_DIR} && {then} && exec \"$0\""
            run(case, prefix, unshare + ["sh", "-c", script, launcher], case_env, expected)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
