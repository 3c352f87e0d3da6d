#!/usr/bin/env bash
# The other supported releases. The game is supported on Debian 12 (bookworm), 13 (trixie) and
# unstable (sid); .ci/run checks this machine's own release directly, and this check makes a fresh
# root of each of the other two with scripts/fresh-root.sh, as a new machine of that release would
# be, and runs in it the commands that the table below gives that release. Every command runs, so a
# run lists all that fail; a root that cannot be made fails the check and says so. A root whose
# commands all passed is removed; one where something failed is kept for a look, and made afresh by
# the next run. Needs root or sudo, and the network to the machine's Debian archive.
#   RELEASES_DIR  where the roots are made (default: build-releases)
#   RELEASES      the releases to check, instead of every supported one but this machine's
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps.sh roots

# What each release's root runs, in order: the one place that says which checks run where. Every
# release gets the suite, the package checks, the house style and the art; the sanitizer build with
# the long soak (scripts/ci/sanitize.sh) runs on this machine's release only, by .ci/run, to keep
# CI within its time. README.md's "Continuous integration" says the same.
supported=(bookworm trixie sid)
every_release="scripts/test.sh scripts/ci/package.sh scripts/ci/style.sh scripts/ci/art.sh"
declare -A checks=(
  [bookworm]=$every_release
  [trixie]=$every_release
  [sid]=$every_release
)

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "releases.sh: need root or sudo to make the roots" >&2; exit 1; }
  sudo=(sudo)
fi
say() { echo "releases.sh: $*"; }

# This machine's release, as fresh-root.sh would make it.
here=$(scripts/fresh-root.sh --machine-suite)
if [ -n "${RELEASES:-}" ]; then
  read -r -a releases <<<"$RELEASES"
else
  releases=()
  for r in "${supported[@]}"; do
    [ "$r" = "$here" ] || releases+=("$r")
  done
fi
dir=$(realpath -m -- "${RELEASES_DIR:-build-releases}")
mkdir -p "$dir"

# Removes a root that no mount reaches into any more (fresh-root.sh unmounts what it mounted).
remove_root() {
  if findmnt -rn -o TARGET | awk -v r="$1/" 'index($0 "/", r) == 1 { found = 1 } END { exit !found }'; then
    say "FAIL: something is still mounted under $1; left as it is" >&2
    return 1
  fi
  "${sudo[@]}" rm -rf --one-file-system -- "$1"
}

failed=()
for release in "${releases[@]}"; do
  [ -n "${checks[$release]+set}" ] ||
    { say "FAIL: no checks are set for the release '$release' (set: ${!checks[*]})" >&2; failed+=("$release"); continue; }
  root=$dir/$release
  [ ! -e "$root" ] || remove_root "$root" || { failed+=("$release: its old root"); continue; }
  start=$SECONDS
  say "== making a fresh $release root in $root"
  if ! env -u DISPLAY "${sudo[@]}" scripts/fresh-root.sh --suite "$release" "$root" true; then
    say "FAIL: the $release root could not be made (above); nothing was checked on $release" >&2
    failed+=("$release: no root")
    continue
  fi
  say "== the $release root took $((SECONDS - start)) s"
  read -r -a commands <<<"${checks[$release]}"
  ok=1
  for c in "${commands[@]}"; do
    start=$SECONDS
    say "== $release: $c"
    if env -u DISPLAY "${sudo[@]}" scripts/fresh-root.sh "$root" "$c"; then
      say "== $release: $c passed in $((SECONDS - start)) s"
    else
      say "FAIL: $release: $c failed after $((SECONDS - start)) s" >&2
      failed+=("$release: $c")
      ok=0
    fi
  done
  if [ "$ok" = 1 ]; then remove_root "$root" || failed+=("$release: removing its root"); fi
done

if [ ${#failed[@]} -gt 0 ]; then
  say "FAIL in ${#failed[@]}:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
say "${releases[*]}: every check passed in a fresh root"
