"""Plays an installed game's menu: each launcher starts from an empty directory of its own in one X
server, with a private runtime directory as a desktop session gives one (without it, libwayland,
which SDL3 tries first, says so on the error stream), its menu must show with the three button texts in the font, a click on Exit must end it with
status 0 and nothing on its error stream. Saves each menu as <out-dir>/<name>-menu.png.

    /usr/bin/python3 scripts/ci/package_play.py OUT_DIR NAME=LAUNCHER...   (PYTHONPATH=tests/e2e)
"""
import os
import sys
import tempfile

import gamedrive as gd

# The menu's button texts are drawn in this orange, pixel for pixel (solid text, no smoothing).
TEXT_ORANGE = (243, 89, 0)
BUTTONS = {"New Game": (60, 50, 240, 140), "Settings": (310, 50, 490, 140), "Exit": (560, 50, 740, 140)}
LEAST_TEXT_PIXELS = 40   # a short word in the menu's size has hundreds
LEAST_COLOURS = 64       # the menu's picture, not a black or blank window


def colours(shot):
    return len({shot.data[i:i + 3] for i in range(0, len(shot.data), 4)})


def text_pixels(shot, rect):
    return shot.count(lambda r, g, b: (r, g, b) == TEXT_ORANGE, rect)


def play_menu_exit(xvfb, name, launcher, out_dir):
    with tempfile.TemporaryDirectory(prefix="car-game-run-") as rundir, \
         tempfile.TemporaryDirectory(prefix="car-game-xdg-runtime-") as runtime:
        streams = os.path.join(out_dir, name)
        os.makedirs(streams, exist_ok=True)
        with gd.Game(xvfb, launcher, rundir, out_dir=streams, extra_env={"XDG_RUNTIME_DIR": runtime}) as game:
            menu = game.wait_shot(lambda s: colours(s) >= LEAST_COLOURS, f"{name}: the menu")
            menu.save_png(os.path.join(out_dir, f"{name}-menu.png"))
            for text, rect in BUTTONS.items():
                n = text_pixels(menu, rect)
                gd.check(n >= LEAST_TEXT_PIXELS, f"{name}: the menu shows no text on {text} ({n} pixels)")
            game.click_at(gd.EXIT)
            status = game.wait_exit()
            errors = game.stderr_text()
            gd.check(status == 0, f"{name}: exit status {status} after Exit:\n{errors}")
            gd.check(errors == "", f"{name}: messages on the error stream:\n{errors}")
    print(f"{name}: menu shown with its texts, Exit clicked, exit status 0")


def main(argv):
    if len(argv) < 3 or not all("=" in a for a in argv[2:]):
        sys.exit(__doc__)
    out_dir = argv[1]
    with gd.Xvfb() as xvfb:
        for arg in argv[2:]:
            name, launcher = arg.split("=", 1)
            play_menu_exit(xvfb, name, launcher, out_dir)


if __name__ == "__main__":
    main(sys.argv)
