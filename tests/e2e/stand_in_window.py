#!/usr/bin/python3
"""A stand-in for the game in frame_counter_test.py: a window of the game's size, known by its PID,
that draws a frame only when told. It reads commands, one a line, from the file (a FIFO) that
STAND_IN_COMMANDS names, and prints "ok" on its standard output once the X server has done each:

    draw N     N frames, each one rectangle over the whole window
    replace    destroys its window and shows a new one in its place, as SDL may do
    cover      shows a window of its own over the middle of its window, as another program's may
               be: each frame then draws the parts around it, and the X server reports it as one
               report of several rectangles
    uncover    takes that window away
"""
import os

from Xlib import display

from cargame.scene import HEIGHT, WIDTH


def new_window(d):
    screen = d.screen()
    window = screen.root.create_window((screen.width_in_pixels - WIDTH) // 2, (screen.height_in_pixels - HEIGHT) // 2,
                                       WIDTH, HEIGHT, 0, screen.root_depth, background_pixel=screen.black_pixel)
    window.change_property(d.intern_atom("_NET_WM_PID"), d.intern_atom("CARDINAL"), 32, [os.getpid()])
    window.map()
    d.sync()
    return window


def main():
    d = display.Display()
    window = new_window(d)
    pens = [window.create_gc(foreground=colour) for colour in (0xFF0000, 0x00FF00)]
    drawn = 0
    cover = None
    with open(os.environ["STAND_IN_COMMANDS"]) as commands:
        for line in commands:
            command = line.split()
            if command[0] == "draw":
                for _ in range(int(command[1])):
                    window.fill_rectangle(pens[drawn % 2], 0, 0, WIDTH, HEIGHT)
                    drawn += 1
            elif command[0] == "replace":
                window.destroy()
                window = new_window(d)
                pens = [window.create_gc(foreground=colour) for colour in (0xFF0000, 0x00FF00)]
            elif command[0] == "cover":
                screen = d.screen()
                cover = screen.root.create_window(screen.width_in_pixels // 2 - 100, screen.height_in_pixels // 2 - 100,
                                                  200, 200, 0, screen.root_depth, background_pixel=screen.white_pixel)
                cover.map()
            elif command[0] == "uncover":
                cover.destroy()
                cover = None
            d.sync()
            print("ok", flush=True)


if __name__ == "__main__":
    main()
