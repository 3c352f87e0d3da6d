"""valgrind's memcheck in front of a program, and what its report counts."""
import os
import re

# The exit status memcheck gives a run in which it found an error.
MEMCHECK_ERROR_STATUS = 99
# The libraries whose own allocations SDL_Quit and TTF_Quit give back: SDL (SDL 3 under sdl2-compat),
# SDL_ttf and the FreeType it opens fonts with.
SDL_LIBRARIES = re.compile(r"\((?:in )?[^)]*/lib(?:SDL2|SDL3|SDL2_ttf|SDL2-2\.0|SDL3\.so|freetype)[^)/]*\)")
# The blocks of SDL's own that SDL_Quit may leave reachable: SDL 2.32 keeps the main thread's
# thread-local storage and its last error message until the thread ends (2 after a clean start and
# end, 3 after a start that failed and set an error); SDL 2.26 leaves none. SDL left running where
# the start failed leaves 35 blocks or more.
SDL_KEPT_BLOCKS = 3
ALLOCATORS = re.compile(r"vgpreload_memcheck|: (?:malloc|calloc|realloc|memalign|posix_memalign|operator new)")


def memcheck(log, suppressions=None):
    """valgrind's memcheck as a command to put in front of a program (valgrind: CAR_GAME_VALGRIND,
    else on PATH): every invalid access and every block definitely lost is an error, which ends the
    run with MEMCHECK_ERROR_STATUS; the blocks still reachable at the end are listed too (see
    sdl_reachable_blocks); the report goes to the file log, not to the program's streams."""
    command = [os.environ.get("CAR_GAME_VALGRIND") or "valgrind", "--tool=memcheck", "--leak-check=full",
               "--show-leak-kinds=definite,reachable", "--errors-for-leak-kinds=definite", "--track-origins=no",
               "--num-callers=30", f"--error-exitcode={MEMCHECK_ERROR_STATUS}", f"--log-file={log}"]
    if suppressions:
        command.append(f"--suppressions={os.path.abspath(suppressions)}")
    return command


def memcheck_counts(report):
    """What a memcheck report counts over every process of the run (libdbus may fork a helper): the
    errors of each process, the bytes definitely lost in all, and the suppressed leaks as
    (bytes, blocks) pairs. A process that died before its summary has no entry in the errors."""
    errors = [int(n) for n in re.findall(r"ERROR SUMMARY: (\d+) errors", report)]
    definite = sum(int(n.replace(",", "")) for n in re.findall(r"definitely lost: ([\d,]+) bytes", report))
    suppressed = re.findall(r"suppressed: ([\d,]+) bytes in ([\d,]+) blocks", report)
    return errors, definite, suppressed


def sdl_reachable_blocks(report, pid=None):
    """The blocks still reachable at the end of the process pid (default: the report's first, the
    program itself) that SDL, SDL_ttf or FreeType allocated themselves (the first caller of the
    allocator is in one of them). SDL_Quit and TTF_Quit give them back: a program that ends
    through them leaves no more than SDL_KEPT_BLOCKS (a helper that libdbus forks ends without
    them, and is not counted),
    and what the libraries SDL starts keep for themselves (libdbus, say) is not counted either."""
    if pid is None:
        first = re.search(r"(?m)^==(\d+)==", report)
        pid = first.group(1) if first else ""
    report = "\n".join(line for line in report.splitlines() if line.startswith(f"=={pid}=="))
    blocks = 0
    for record in re.split(r"(?m)^==\d+== (?=[\d,]+ (?:\([\d,]+ direct, [\d,]+ indirect\) )?bytes in [\d,]+ blocks are )",
                           report)[1:]:
        head, _, stack = record.partition("\n")
        if "still reachable" not in head:
            continue
        for frame in re.findall(r"(?m)^==\d+==\s+(?:at|by) 0x[0-9A-F]+: (.*)$", stack):
            if ALLOCATORS.search(": " + frame):
                continue
            if SDL_LIBRARIES.search(frame) or re.match(r"(?:SDL|TTF|FT)_", frame):
                blocks += int(re.search(r"bytes in ([\d,]+) blocks", head).group(1).replace(",", ""))
            break
    return blocks
