"""The driver of the game's tests and tools: it starts the real programs in an X server of their own,
drives them with real input and reads their window back. Needs Debian's python3-xlib and python3-pil
(the system /usr/bin/python3 has them). The tools beside it import it as it stands; CMake puts tools/
on every test's PYTHONPATH, and the bench sets it for its own script.

    run        checks, bounded waits, the environment a program starts in (one function, game_env)
    xserver    Xvfb on a display it picks itself (-displayfd)
    wayland    sway (headless), its virtual keyboard and pointer, the relay that counts the game's frames
    game       one running program: its window, input through XTEST, pictures, its frame counter;
               Session, what a program offers on any display
    pictures   a picture of the window and how the X server's pixels are read (xpixels)
    scene      the game's layout and numbers, and the steps of a session (start_play, switch)
    headers    the game's fixed numbers, read from src/constants.h
    clock      the faked clock (libfaketime)
    memory     readings of the program's resident memory
    memcheck   valgrind's memcheck in front of a program, and what its report counts
    messages   the game's own error messages
"""
