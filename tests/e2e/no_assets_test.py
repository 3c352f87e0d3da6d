#!/usr/bin/python3
"""Started in an empty directory the program reports the font and every image it could not load, shows
a black window, and still quits through Exit (clicked blind) with status 0.

    no_assets_test.py PROGRAM EDITION ARTIFACT_DIR
"""
import sys
import tempfile

from cargame import scene
from cargame.game import Game
from cargame.messages import messages_pattern
from cargame.run import exit_text
from cargame.xserver import Xvfb

FONT = "Erreur pendant chargement font: "
BMP = "Erreur pendant chargement image BMP: "


def main():
    program, edition, artifacts = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    images = 10 if edition == 3 else 9
    # The font's message ends its line, the images' messages do not; each carries SDL's text.
    expected = messages_pattern([(FONT, True)] + [(BMP, False)] * images)
    with tempfile.TemporaryDirectory() as empty, Xvfb() as xvfb, \
            Game(xvfb, program, empty, artifacts) as game:
        # Nothing to draw: the window stays black, in the menu as ever.
        for _ in range(20):
            shot = game.shot()
            if not shot.is_black():
                shot.save_png(f"{artifacts}/not_black.png")
                raise AssertionError("the window of a run without files is not black")
        game.click_at(scene.EXIT)
        status = game.wait_exit()
        out, err = game.output()
    if status != 0:
        raise AssertionError(f"Exit ended the program with {exit_text(status)}; its error stream: {err!r}")
    if out != b"":
        raise AssertionError(f"unexpected standard output: {out!r}")
    if not expected.match(err.decode(errors="replace")):
        raise AssertionError(f"error stream differs:\n got      {err!r}\n expected the messages "
                             f"{FONT!r} then {images} times {BMP!r}, each with SDL's text")
    print("PASS")


if __name__ == "__main__":
    main()
