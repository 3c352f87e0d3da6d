"""The installed launchers (car-game, car-game-ed2) over an install of this build into a scratch
prefix, with one of the game's files taken away: the launcher names the missing file by its real path
(no "..") and says what to do, reinstall the game or, for the package's font link into
fonts-liberation2, install that package; a whole install starts the game, which, without a display
here, says so itself. Each run starts from an unrelated directory.

usage: launcher_test.py CMAKE BUILD_DIR CONFIGURED_PREFIX
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "reliability"))
import xrun  # noqa: E402

WAIT_S = 60.0
DATA = "share/games/car-game"
PROGRAMS = {"car-game": "car_game", "car-game-ed2": "car_game_ed2"}
# The package's font/arial.ttf, a link relative to the data directory's font/.
FONT_LINK = "../../../fonts/truetype/liberation2/LiberationSans-Regular.ttf"
SYSTEM_FONT = "share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"


def remove(root, path):
    os.remove(os.path.join(root, path))


def font_link(root, target_there):
    """font/arial.ttf becomes the package's link; its target is there or not."""
    font = os.path.join(root, DATA, "font", "arial.ttf")
    if target_there:
        os.makedirs(os.path.dirname(os.path.join(root, SYSTEM_FONT)), exist_ok=True)
        shutil.move(font, os.path.join(root, SYSTEM_FONT))
    else:
        os.remove(font)
    os.symlink(FONT_LINK, font)


def reinstall(launcher, path):
    return f"{launcher}: the game's file {path} is missing; reinstall the game.\n"


# Each case: the launcher, what is done to the install, and the error stream expected, given the
# prefix (None: the game itself starts and says it has no display). Every run ends with status 1.
CASES = {
    "whole_race": ("car-game", lambda root: None, lambda p: None),
    "whole_chase": ("car-game-ed2", lambda root: None, lambda p: None),
    "font_link_there": ("car-game", lambda root: font_link(root, True), lambda p: None),
    "no_image": ("car-game", lambda root: remove(root, f"{DATA}/IMG/main_car.bmp"),
                 lambda p: reinstall("car-game", f"{p}/{DATA}/IMG/main_car.bmp")),
    "no_font": ("car-game-ed2", lambda root: remove(root, f"{DATA}/font/arial.ttf"),
                lambda p: reinstall("car-game-ed2", f"{p}/{DATA}/font/arial.ttf")),
    "font_link_dangling": ("car-game", lambda root: font_link(root, False),
                           lambda p: f"car-game: the font {p}/{SYSTEM_FONT} is missing; "
                                     "install the package fonts-liberation2.\n"),
    "no_program": ("car-game", lambda root: remove(root, "libexec/car-game/car_game"),
                   lambda p: f"car-game: the game program {p}/libexec/car-game/car_game is missing; "
                             "reinstall the game.\n"),
}


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    cmake, build, configured = sys.argv[1:]
    failed = False
    with tempfile.TemporaryDirectory(prefix="launchers-") as scratch:
        work = os.path.realpath(scratch)
        installed = os.path.join(work, "installed")
        subprocess.run([cmake, "--install", build, "--prefix", installed], check=True,
                       stdout=subprocess.DEVNULL, timeout=600)
        elsewhere = os.path.join(work, "elsewhere")
        os.makedirs(elsewhere)
        for case, (launcher, change, says) in CASES.items():
            prefix = os.path.join(work, case)
            shutil.copytree(installed, prefix, symlinks=True)
            change(prefix)
            expected = says(prefix)
            # The launcher falls back to the configured place of the program where that one is there.
            if case == "no_program" and os.access(f"{configured}/libexec/car-game/car_game", os.X_OK):
                expected = None
            if expected is None:
                expected = xrun.NO_DISPLAY_STDERR
            proc = subprocess.run([os.path.join(prefix, "games", launcher)], cwd=elsewhere, env=xrun.game_env(None),
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=WAIT_S)
            if proc.returncode != 1 or proc.stderr != expected or proc.stdout:
                failed = True
                print(f"FAIL {case}: status {proc.returncode}, stdout {proc.stdout!r}, stderr {proc.stderr!r}; "
                      f"wanted status 1 and {expected!r}")
            else:
                print(f"ok {case}: {proc.stderr.strip()}")
            shutil.rmtree(prefix)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
