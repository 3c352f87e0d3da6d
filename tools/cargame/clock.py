"""The program's clock, faked by libfaketime: the start second (which decides the roadblocks), a
wall clock that stands still at a second the test sets, or both clocks frozen at the start second."""
import glob
import os
import time

from cargame.run import check


def faketime_library():
    """libfaketime: CAR_GAME_FAKETIME_LIB when that is set, else Debian's copy."""
    path = os.environ.get("CAR_GAME_FAKETIME_LIB")
    found = [path] if path else glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    # A preload that is not there only draws a warning from the loader, and the run would go on
    # with the real clock: fail here instead.
    check(found and os.path.isfile(found[0]), f"libfaketime is not installed (looked for {path or found})")
    return found[0]


def _stamp(second):
    return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(second))


def faketime_env(second):
    """The program's wall clock stands still at that second for the whole run, so that the roadblocks
    are those of that second however long the program takes to open its window (seconds, on a loaded
    machine); its monotonic clock, which SDL's ticks and sleeps use, runs."""
    return {"LD_PRELOAD": faketime_library(), "FAKETIME": _stamp(second), "FAKETIME_DONT_FAKE_MONOTONIC": "1",
            "TZ": "UTC"}


def frozen_clock_env(second):
    """Both of the program's clocks stand still at that second for the whole run: the wall clock, so
    that the roadblocks are that second's, and the monotonic one, which SDL's ticks read, so that they
    stay at 0 (the race's timer reads 0.000 in every frame); its sleeps still sleep. Every frame is
    then decided by the start second and the input alone."""
    return {"LD_PRELOAD": faketime_library(), "FAKETIME": _stamp(second), "TZ": "UTC"}


def stopped_clock_env(path):
    """The program's wall clock stands still at the second in the file path (set_stopped_clock), read
    again at every look at the clock; its monotonic clock, which SDL's ticks and sleeps use, runs."""
    return {"LD_PRELOAD": faketime_library(), "FAKETIME_TIMESTAMP_FILE": path, "FAKETIME_NO_CACHE": "1",
            "FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": "UTC"}


def set_stopped_clock(path, second):
    """Sets the clock of stopped_clock_env(path) to second. The file is replaced whole, so that the
    program never reads half of it."""
    part = path + ".new"
    with open(part, "w") as f:
        f.write(_stamp(second) + "\n")
    os.replace(part, path)
