#!/usr/bin/python3
"""The tests' frame counter (cargame.game.FrameCounter) counts exactly the frames a program presents
from its start on, on a stand-in window that draws only when told (stand_in_window.py): two counters
at once each count every frame; a counter whose watch has the id of one just ended (python-xlib gives
ids again) counts none of the old one's reports; a counter follows the program to a new window when
the one it showed first is replaced; a counter's watch ends with it, so that no report of it
comes afterwards; and a frame the X server reports in several rectangles (the window partly covered
by another) counts once.

    frame_counter_test.py ARTIFACT_DIR
"""
import os
import sys
import tempfile

from cargame.game import Game
from cargame.run import check, run_cases
from cargame.xserver import Xvfb

STAND_IN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stand_in_window.py")


class StandIn:
    """Commands to the stand-in window, each awaited until the X server has done it."""

    def __init__(self, game, fifo):
        self.game = game
        self.commands = open(fifo, "w")
        self.done = 0

    def send(self, command):
        self.commands.write(command + "\n")
        self.commands.flush()
        self.done += 1
        self.game.wait_for(lambda: self.game.output()[0].count(b"ok\n") >= self.done, f"the stand-in to {command}")
        # Every report of what it drew was sent before the reply to this round trip.
        self.game.display.sync()

    def draw(self, frames):
        self.send(f"draw {frames}")


def damage_reports(game, watch):
    """Reads every event queued and returns how many are DAMAGE reports of watch, one for each
    rectangle."""
    d = game.display
    d.sync()
    n = 0
    while d.pending_events():
        event = d.next_event()
        if event.type == d.extension_event.DamageNotify and event.damage == watch:
            n += 1
    return n


def two_at_once(game, stand_in):
    # The reports queued when the second counter begins are the first's.
    with game.frames() as first:
        stand_in.draw(10)
        with game.frames() as second:
            stand_in.draw(5)
            check((first.count(), second.count()) == (15, 5),
                  f"two counters at once counted {first.count()} and {second.count()} frames, not 15 and 5")


def id_given_again(game, stand_in):
    # A counter ended with reports unread, and one that gets its id.
    with game.frames() as ended:
        stand_in.draw(10)
    with game.frames() as counter:
        check(counter.watch == ended.watch, "python-xlib gave the new watch another id: the case is not shown")
        check(counter.count() == 0, f"a new counter counted {counter.count()} frames of the watch ended "
                                    "before it, which had its id")


def window_replaced(game, stand_in):
    # The counter follows the program to its new window.
    with game.frames() as counter:
        stand_in.draw(3)
        old = game.window
        stand_in.send("replace")
        check(counter.count() == 3, f"counted {counter.count()} frames before the window was replaced, not 3")
        check(game.window != old, "the counter did not look up the new window")
        stand_in.draw(4)
        check(counter.count() == 7, f"counted {counter.count()} frames after the window was replaced, "
                                    "not the 3 before and 4 after")


def watch_ends(game, stand_in):
    # Nothing more is reported of a counter's watch once the counter has ended.
    with game.frames() as counter:
        stand_in.draw(2)
        check(counter.count() == 2, f"counted {counter.count()} frames, not 2")
    stand_in.draw(5)
    reports = damage_reports(game, counter.watch)
    check(reports == 0, f"{reports} reports of a counter's watch came after the counter ended")


def several_rectangles(game, stand_in):
    # With the middle of the window covered, each frame is reported in the rectangles around it.
    stand_in.send("cover")
    try:
        with game.frames() as counter:
            stand_in.draw(1)
            rectangles = damage_reports(game, counter.watch)
            check(rectangles > 1, f"a frame of the covered window came in {rectangles} rectangles: the case "
                                  "is not shown")
            stand_in.draw(10)
            check(counter.count() == 10, f"counted {counter.count()} frames of 10, each reported in {rectangles} "
                                         "rectangles")
    finally:
        stand_in.send("uncover")


CASES = [two_at_once, id_given_again, window_replaced, watch_ends, several_rectangles]


def main():
    artifacts = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="stand-in-") as work:
        fifo = os.path.join(work, "commands")
        os.mkfifo(fifo)
        with Xvfb() as xvfb, Game(xvfb, STAND_IN, work, artifacts, {"STAND_IN_COMMANDS": fifo}) as game:
            stand_in = StandIn(game, fifo)
            run_cases(CASES, lambda case: case(game, stand_in), lambda case: case.__name__)


if __name__ == "__main__":
    main()
