# What every script of the project needs, sourced by each: stop with a message, run a command as root,
# and a job count the machine can bear. Source it after setting `me` to the script's name:
#   me=releases.sh; . "$(dirname "$0")/../lib/common.sh"

# Prints "<me>: <message>" on the error stream and stops the script with status 1.
die() {
  echo "${me:-${0##*/}}: $*" >&2
  exit 1
}

# Prints "<me>: <message>" on the standard output and goes on.
note() {
  echo "${me:-${0##*/}}: $*"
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

# The number of parallel build or test jobs: CAR_GAME_JOBS when set, else the cores this process may
# use, bounded by the memory free now at about 1 GiB a compiler, and never below 1.
job_count() {
  if [ -n "${CAR_GAME_JOBS:-}" ]; then
    echo "$CAR_GAME_JOBS"
    return
  fi
  local cores mem_kib by_mem
  cores=$(nproc 2>/dev/null || echo 1)
  mem_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null)
  by_mem=$(( ${mem_kib:-1048576} / 1048576 ))
  [ "$by_mem" -lt 1 ] && by_mem=1
  [ "$by_mem" -lt "$cores" ] && cores=$by_mem
  echo "$cores"
}
