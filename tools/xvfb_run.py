#!/usr/bin/python3
"""Runs a command in an X server of its own:

    tools/xvfb_run.py [--renderer NAME] -- COMMAND [ARG...]

COMMAND runs with DISPLAY set to a fresh Xvfb, which ends with it; the exit status is COMMAND's.
--renderer gives it one of the renderers the tests run the game under (software, or default: SDL's
own choice), as they set it. Xvfb is CAR_GAME_XVFB when that is set, else the Xvfb on PATH.
"""
import sys

from cargame.run import RENDERERS
from cargame.xserver import XvfbFailed, xvfb_run

USAGE = f"usage: xvfb_run.py [--renderer {'|'.join(sorted(RENDERERS))}] -- COMMAND [ARG...]"


def main(argv):
    renderer_name = None
    if len(argv) >= 2 and argv[0] == "--renderer":
        renderer_name, argv = argv[1], argv[2:]
    if len(argv) < 2 or argv[0] != "--" or (renderer_name is not None and renderer_name not in RENDERERS):
        print(USAGE, file=sys.stderr)
        return 2
    try:
        return xvfb_run(argv[1:], renderer_name)
    except XvfbFailed as e:
        print(f"xvfb_run.py: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
