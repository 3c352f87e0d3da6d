"""valgrind's memcheck in front of a program, and what its report counts."""
import os
import re

# The exit status memcheck gives a run in which it found an error.
MEMCHECK_ERROR_STATUS = 99
# The blocks SDL may hold at the end of a start that failed beyond those of a clean session: the
# thread's error message, which a clean session need not have set.
ERROR_MESSAGE_BLOCKS = 1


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
    definite = sum(_number(n) for n in re.findall(r"definitely lost: ([\d,]+) bytes", report))
    suppressed = [(_number(b), _number(n)) for b, n in re.findall(r"suppressed: ([\d,]+) bytes in ([\d,]+) blocks", report)]
    return errors, definite, suppressed


def memcheck_verdict(report):
    """What memcheck found wrong in a run, in one sentence, or "" when the run is clean: a process
    finished with its summary, and no process had an error (memcheck's options make every block
    definitely lost an error too; the bytes lost are named). A report with no summary at all (the
    run was killed, or memcheck never started) is not clean."""
    errors, definite, _ = memcheck_counts(report)
    if not errors:
        return "memcheck wrote no error summary: no process of the run finished under it"
    if sum(errors):
        return (f"memcheck found {sum(errors)} errors in {len(errors)} finished processes, "
                f"{definite} bytes definitely lost")
    return ""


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
            kept += _number(reachable.group(1))
    return kept


def sdl_left_running(report, clean_kept):
    """Why the run's report shows SDL not shut down, or "" when it was: SDL's own blocks still held
    at its end (sdl_kept_blocks) may be those of a clean session, clean_kept, and
    ERROR_MESSAGE_BLOCKS more."""
    kept = sdl_kept_blocks(report)
    if kept > clean_kept + ERROR_MESSAGE_BLOCKS:
        return (f"SDL still held {kept} blocks of its own at the end, more than the {clean_kept} of a clean "
                f"session and {ERROR_MESSAGE_BLOCKS} for the error message: SDL was not shut down")
    return ""


def _number(text):
    """A count as memcheck writes it, with commas between the thousands."""
    return int(text.replace(",", ""))
