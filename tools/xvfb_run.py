#!/usr/bin/python3
"""Runs a command in an X server of its own:

    PYTHONPATH=tests/lib tools/xvfb_run.py -- COMMAND [ARG...]

COMMAND runs with DISPLAY set to a fresh Xvfb, which ends with it; the exit status is COMMAND's.
Xvfb is CAR_GAME_XVFB when that is set, else the Xvfb on PATH.
"""
import sys

from cargame.xserver import XvfbFailed, xvfb_run


def main(argv):
    if len(argv) < 2 or argv[0] != "--":
        print("usage: xvfb_run.py -- COMMAND [ARG...]", file=sys.stderr)
        return 2
    try:
        return xvfb_run(argv[1:])
    except XvfbFailed as e:
        print(f"xvfb_run.py: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
