"""valgrind's memcheck in front of a program, and what its report counts."""
import os
import re

# The exit status memcheck gives a run in which it found an error.
MEMCHECK_ERROR_STATUS = 99


def memcheck(log, suppressions=None):
    """valgrind's memcheck as a command to put in front of a program (valgrind: CAR_GAME_VALGRIND,
    else on PATH): every invalid access and every block definitely lost is an error, which ends the
    run with MEMCHECK_ERROR_STATUS; the report goes to the file log, not to the program's streams."""
    command = [os.environ.get("CAR_GAME_VALGRIND") or "valgrind", "--tool=memcheck", "--leak-check=full",
               "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite", "--track-origins=no",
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

