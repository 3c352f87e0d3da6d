"""valgrind's memcheck in front of a program, and what its report counts."""
import os
import re

# The exit status memcheck gives a run in which it found an error.
MEMCHECK_ERROR_STATUS = 99


def memcheck(log, suppressions=None):
    """valgrind's memcheck as a command to put in front of a program (valgrind: CAR_GAME_VALGRIND,
    else on PATH): every invalid access and every block definitely lost is an error, which ends the
    run with MEMCHECK_ERROR_STATUS; the report goes to the file log, not to the program's streams.
    The blocks still reachable at the end are listed too, without being errors (sdl_kept_blocks)."""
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


def sdl_kept_blocks(report):
    """The blocks SDL made itself and still held when the program ended, in the program's own process
    (the first of the report): the reachable ones whose first caller past the allocator is SDL (2, or
    the SDL 3 underneath). Those made by the libraries SDL calls (X11, D-Bus) are theirs, and differ
    with the way the program went; SDL's own are what SDL_Quit gives back, less what SDL keeps past it."""
    pids = re.findall(r"^==(\d+)== Command:", report, re.M)
    if not pids:
        raise ValueError("no process in the memcheck report")
    own = "\n".join(line for line in report.splitlines() if line.startswith(f"=={pids[0]}=="))
    kept = 0
    for record in re.split(rf"^=={pids[0]}== $", own, flags=re.M):
        reachable = re.search(r"[\d,]+ bytes in ([\d,]+) blocks are still reachable", record)
        if not reachable:
            continue
        frames = re.findall(r"(?:at|by) 0x[0-9A-Fa-f]+: (.*)", record)
        caller = next((f for f in frames if "vg_replace_malloc" not in f and "vgpreload" not in f), "")
        # SDL's library, by its file name, or by a source file of its own where its symbols are installed.
        if re.search(r"/libSDL[23][-.]|\(SDL\w*\.c:\d+\)", caller):
            kept += int(reachable.group(1).replace(",", ""))
    return kept
