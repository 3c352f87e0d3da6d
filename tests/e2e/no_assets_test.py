#!/usr/bin/python3
"""Started in an empty directory the program reports the font and every image it could not load, shows
a black window, and still quits through Exit (clicked blind) with status 0.

    no_assets_test.py PROGRAM EDITION ARTIFACT_DIR
"""
import sys
import tempfile

import gamedrive as gd

# SDL_ttf's and SDL's own texts for a file that is not there; SDL_LoadBMP_RW replaces the one of
# SDL_RWFromFile with its complaint about the null stream it is given.
FONT_ERROR = b"Couldn't open font/arial.ttf"
BMP_ERROR = b"Parameter 'src' is invalid"


def main():
    program, edition, artifacts = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    images = 10 if edition == 3 else 9
    expected = (b"Erreur pendant chargement font: " + FONT_ERROR + b"\n"
                + (b"Erreur pendant chargement image BMP: " + BMP_ERROR) * images)
    with tempfile.TemporaryDirectory() as empty, gd.Xvfb() as xvfb, \
            gd.Game(xvfb, program, empty, artifacts) as game:
        # Nothing to draw: the window stays black, in the menu as ever.
        for _ in range(20):
            shot = game.shot()
            if not shot.is_black():
                shot.save_png(f"{artifacts}/not_black.png")
                raise AssertionError("the window of a run without files is not black")
        game.click_at(gd.EXIT)
        status = game.wait_exit()
        out, err = game.output()
    if status != 0:
        raise AssertionError(f"Exit ended the program with status {status}")
    if out != b"":
        raise AssertionError(f"unexpected standard output: {out!r}")
    if err != expected:
        raise AssertionError(f"error stream differs:\n got      {err!r}\n expected {expected!r}")
    print("PASS")


if __name__ == "__main__":
    main()
