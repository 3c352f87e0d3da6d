#!/usr/bin/python3
"""Ctrl+C (SIGINT) and SIGTERM end the game as they end any program, in the menu and in play, while
the window's close request still changes nothing: after one in the menu New Game starts play, after
one in play the road keeps scrolling; then the signal ends the program promptly, by that signal, with
nothing printed.

    signals_test.py PROGRAM ARTIFACT_DIR
"""
import os
import signal
import sys

from cargame import scene
from cargame.game import Game
from cargame.run import check, exit_text
from cargame.xserver import Xvfb

# Which signal is sent on which screen: each signal on each.
CASES = [(signal.SIGTERM, "menu"), (signal.SIGINT, "menu"), (signal.SIGTERM, "play"), (signal.SIGINT, "play")]
# Generous: the program has nothing to do but end.
END_S = 30.0


def run_case(program, run_dir, artifacts, sig, screen):
    name = f"{sig.name} in {screen}"
    out_dir = os.path.join(artifacts, f"{sig.name}-{screen}")
    os.makedirs(out_dir, exist_ok=True)
    with Xvfb() as xvfb, Game(xvfb, program, run_dir, out_dir) as game:
        # A close request in the menu, then one in play: each is taken from the queue before what
        # follows it (the New Game click, the frames that scroll the road), and changes nothing.
        menu = game.wait_still(f"{name}: the menu to be drawn and stay still")
        game.close_request()
        _, first = scene.start_play(game, menu, f"{name}: play to start after a close request")
        game.close_request()
        game.wait_shot(lambda s: s.diff(first, scene.AHEAD) > 20000, f"{name}: the road to scroll after a close request")
        if screen == "menu":
            game.key("Escape")
            game.wait_shot(lambda s: s.data == menu.data, f"{name}: the menu after Escape")
        check(game.alive(), f"{name}: a close request ended the program")
        os.kill(game.proc.pid, sig)
        status = game.wait_exit(END_S)
        check(status == -sig, f"{name}: the program ended with {exit_text(status)}, not by {sig.name}; "
                                 f"its error stream:\n{game.stderr_text()}")
        out, err = game.output()
        check(out == b"" and err == b"", f"{name}: unexpected output: {out!r} {err!r}")
        print(f"{name}: ended by {sig.name}; the close requests before changed nothing")


def main():
    program, artifacts = sys.argv[1], sys.argv[2]
    run_dir = os.path.dirname(os.path.abspath(program))
    for sig, screen in CASES:
        run_case(program, run_dir, artifacts, sig, screen)
    print("PASS")


if __name__ == "__main__":
    main()
