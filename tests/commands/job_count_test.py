"""job_count of scripts/lib/common.sh, the number of parallel build jobs every script takes: a
CAR_GAME_JOBS that is a whole number above 0 wins over every bound, any other stops the script with a
message; unset or empty, the cores nproc gives, bounded by MemAvailable at one job a whole GiB, and
never below 1. Each case runs job_count as the scripts do (jobs=$(job_count) under set -euo
pipefail) with a stand-in nproc on PATH and a meminfo of its own (CAR_GAME_MEMINFO).

usage: job_count_test.py COMMON_SH
"""
import os
import subprocess
import sys
import tempfile

GIB = 1024 * 1024  # in kB, as /proc/meminfo counts

# (what the case shows, CAR_GAME_JOBS (None: unset), what nproc prints (None: it fails), MemAvailable
# in kB (None: no such line), the job count, or None where the script must stop)
CASES = [
    ("CAR_GAME_JOBS=3 wins over one core and 100 MiB", "3", "1", 100 * 1024, 3),
    ("CAR_GAME_JOBS=12 wins over 4 cores", "12", "4", 64 * GIB, 12),
    ("CAR_GAME_JOBS=0", "0", "15", 64 * GIB, None),
    ("CAR_GAME_JOBS=-1", "-1", "15", 64 * GIB, None),
    ("CAR_GAME_JOBS=abc", "abc", "15", 64 * GIB, None),
    ("CAR_GAME_JOBS=3x, a number with more after it", "3x", "15", 64 * GIB, None),
    ("CAR_GAME_JOBS=x3, a number with more before it", "x3", "15", 64 * GIB, None),
    ("CAR_GAME_JOBS empty is as unset: 15 cores, 4 GiB", "", "15", 4 * GIB, 4),
    ("15 cores, 4 GiB available", None, "15", 4 * GIB, 4),
    ("15 cores, 1 kB short of 4 GiB: whole GiB only", None, "15", 4 * GIB - 1, 3),
    ("15 cores, 512 MiB: never below 1", None, "15", GIB // 2, 1),
    ("15 cores, 64 GiB: the cores bound", None, "15", 64 * GIB, 15),
    ("2 cores, 64 GiB", None, "2", 64 * GIB, 2),
    ("no MemAvailable line: taken as 1 GiB", None, "15", None, 1),
    ("nproc fails: one core", None, None, 64 * GIB, 1),
]

# The script that runs it, as $0 names it in the messages.
SCRIPT = 'set -euo pipefail; . "$1"; jobs=$(job_count); echo "$jobs"'
ME = "some-script.sh"


def meminfo(available):
    """A meminfo whose other figures would give other counts, so that only MemAvailable is read."""
    lines = [f"MemTotal:       {128 * GIB} kB", f"MemFree:        {5 * GIB + 17} kB"]
    if available is not None:
        lines.append(f"MemAvailable:   {available} kB")
    lines.append(f"Buffers:        {9 * GIB} kB")
    return "\n".join(lines) + "\n"


def run_case(common_sh, root, jobs, nproc, available):
    bin_dir = os.path.join(root, "bin")
    os.makedirs(bin_dir)
    with open(os.path.join(bin_dir, "nproc"), "w") as f:
        f.write(f"#!/bin/sh\necho {nproc}\n" if nproc is not None else "#!/bin/sh\nexit 1\n")
    os.chmod(os.path.join(bin_dir, "nproc"), 0o755)
    info = os.path.join(root, "meminfo")
    with open(info, "w") as f:
        f.write(meminfo(available))
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
               CAR_GAME_MEMINFO=info)
    env.pop("CAR_GAME_JOBS", None)
    if jobs is not None:
        env["CAR_GAME_JOBS"] = jobs
    return subprocess.run(["bash", "-c", SCRIPT, ME, common_sh], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=60)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    common_sh = os.path.abspath(sys.argv[1])
    failed = False
    for what, jobs, nproc, available, want in CASES:
        with tempfile.TemporaryDirectory(prefix="job-count-") as root:
            proc = run_case(common_sh, root, jobs, nproc, available)
        if want is None:
            message = f"{ME}: CAR_GAME_JOBS is '{jobs}', not a number of jobs above 0\n"
            ok = proc.returncode == 1 and proc.stdout == "" and proc.stderr == message
            expected = f"status 1 and {message!r} alone"
        else:
            ok = proc.returncode == 0 and proc.stdout == f"{want}\n" and proc.stderr == ""
            expected = f"{want} job(s)"
        if ok:
            print(f"ok {what}: {expected}")
        else:
            failed = True
            print(f"FAIL {what}: status {proc.returncode}, stdout {proc.stdout!r}, stderr {proc.stderr!r}; "
                  f"wanted {expected}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
