# shellcheck shell=bash
# What every script of the project needs, sourced by each: stop with a message, run a command as root,
# and a job count the machine can bear. A script sources it by its own place, so that it works from
# any directory:
#   . "$(dirname "$0")/lib/common.sh"       (scripts/)
#   . "$(dirname "$0")/../lib/common.sh"    (scripts/ci/)
# Messages start with the script's name, `me`: its file name unless the script set `me` before.
me=${me:-${0##*/}}

# Prints "<me>: <message>" on the error stream and stops the script with status 1, or with the status
# given first as --status N (2 for a command line that is not understood).
die() {
  local status=1
  if [ "${1-}" = --status ]; then
    status=$2
    shift 2
  fi
  echo "$me: $*" >&2
  exit "$status"
}

# Prints "<me>: <message>" on the standard output and goes on.
note() {
  echo "$me: $*"
}

# Runs the command as root: directly when the script is root, through sudo otherwise; stops with a
# message when neither can be had.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    die "need root or sudo to run: $*"
  fi
}

# The number of parallel build jobs: CAR_GAME_JOBS when set, else the cores this process may use
# (taskset's included), bounded by the memory available now at about 1 GiB a compiler, and never
# below 1. Take it into a variable first (jobs=$(job_count)): under `set -e` a CAR_GAME_JOBS that is
# no whole number above 0 then stops the script. The cores are nproc's, found on PATH, and the memory
# is read from CAR_GAME_MEMINFO, /proc/meminfo unless the tests of this bound name a file of their own.
job_count() {
  if [ -n "${CAR_GAME_JOBS:-}" ]; then
    [[ $CAR_GAME_JOBS =~ ^[1-9][0-9]*$ ]] || die "CAR_GAME_JOBS is '$CAR_GAME_JOBS', not a number of jobs above 0"
    echo "$CAR_GAME_JOBS"
    return
  fi
  local cores mem_kib by_mem
  cores=$(nproc 2>/dev/null || echo 1)
  mem_kib=$(awk '/^MemAvailable:/ { print $2 }' "${CAR_GAME_MEMINFO:-/proc/meminfo}" 2>/dev/null)
  by_mem=$((${mem_kib:-1048576} / 1048576))
  [ "$by_mem" -ge 1 ] || by_mem=1
  [ "$by_mem" -ge "$cores" ] || cores=$by_mem
  echo "$cores"
}
