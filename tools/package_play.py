#!/usr/bin/python3
"""Plays an installed game's menu: each launcher starts from an empty directory of its own in one X
server, under SDL's default renderer as a player gets it (cargame.run.game_env gives each start its
runtime directory), its menu must show with the three button texts in the font, a click on Exit
must end it with status 0 and nothing on its error stream. Saves each menu as
<out-dir>/<name>-menu.png.

    /usr/bin/python3 tools/package_play.py OUT_DIR NAME=LAUNCHER...
"""
import os
import sys
import tempfile

from cargame import scene
from cargame.game import Game
from cargame.run import check
from cargame.xserver import Xvfb

LEAST_TEXT_PIXELS = 40   # a short word in the menu's size has hundreds
LEAST_COLOURS = 64       # the menu's picture, not a black or blank window


def colours(shot):
    return len({shot.data[i:i + 3] for i in range(0, len(shot.data), 4)})


def play_menu_exit(xvfb, name, launcher, out_dir):
    with tempfile.TemporaryDirectory(prefix="car-game-run-") as rundir:
        streams = os.path.join(out_dir, name)
        os.makedirs(streams, exist_ok=True)
        with Game(xvfb, launcher, rundir, out_dir=streams) as game:
            menu = game.wait_shot(lambda s: colours(s) >= LEAST_COLOURS, f"{name}: the menu")
            menu.save_png(os.path.join(out_dir, f"{name}-menu.png"))
            for text, rect in scene.BUTTON_TEXTS.items():
                n = menu.count_colour(scene.TEXT_ORANGE, rect)
                check(n >= LEAST_TEXT_PIXELS, f"{name}: the menu shows no text on {text} ({n} pixels)")
            game.click_at(scene.EXIT)
            status = game.wait_exit()
            errors = game.stderr_text()
            check(status == 0, f"{name}: exit status {status} after Exit:\n{errors}")
            check(errors == "", f"{name}: messages on the error stream:\n{errors}")
    print(f"{name}: menu shown with its texts under the {game.renderer} renderer, Exit clicked, exit status 0")


def main(argv):
    if len(argv) < 3 or not all("=" in a for a in argv[2:]):
        sys.exit(__doc__)
    out_dir = argv[1]
    with Xvfb() as xvfb:
        for arg in argv[2:]:
            name, launcher = arg.split("=", 1)
            play_menu_exit(xvfb, name, launcher, out_dir)


if __name__ == "__main__":
    main(sys.argv)
