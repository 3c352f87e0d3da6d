#!/usr/bin/env bash
# The supported releases but CI's own machine's, each in a fresh root. packaging/releases names the
# releases and what CI runs on each; .ci/run checks this machine's own release directly, and this
# check makes a fresh root of each of the others with scripts/fresh-root.sh, as a new machine of that
# release would be, and runs in it those commands, in order. Every command runs, so a run lists all
# that fail; a root that cannot be made fails the check and says so. It ends with one line per
# supported release saying what came of it, and fails unless every release it was to check passed.
# A root whose commands all passed is removed; one where something failed is kept for a look, and
# made afresh by the next run. Needs root or sudo, and the network to the machine's Debian archive.
#   RELEASES_DIR  where the roots are made (default: build-releases)
#   RELEASES      the releases to check, instead of every supported one but this machine's
set -euo pipefail
me=releases.sh
cd "$(dirname "$0")/../.."
. scripts/lib/common.sh
. scripts/lib/releases.sh
scripts/install-deps.sh roots

mapfile -t supported < <(release_suites)
read -r -a commands <<<"$(release_checks)"
[ ${#supported[@]} -gt 0 ] && [ ${#commands[@]} -gt 0 ] || die "packaging/releases names no release or no checks"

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
    note "FAIL: something is still mounted under $1; left as it is" >&2
    return 1
  fi
  as_root rm -rf --one-file-system -- "$1"
}

# What came of each release: "passed", or what failed there.
declare -A outcome=()
for release in "${releases[@]}"; do
  # A here-string, not a pipe: grep -q stops at its first match, and under pipefail the writer it
  # leaves behind would fail the test with SIGPIPE.
  if ! grep -qx -- "$release" <<<"$(printf '%s\n' "${supported[@]}")"; then
    note "FAIL: $release is no supported release (packaging/releases: ${supported[*]})" >&2
    outcome[$release]="FAIL: not a supported release"
    continue
  fi
  root=$dir/$release
  if [ -e "$root" ] && ! remove_root "$root"; then
    outcome[$release]="FAIL: its old root could not be removed"
    continue
  fi
  start=$SECONDS
  note "== making a fresh $release root in $root"
  if ! as_root env -u DISPLAY scripts/fresh-root.sh --suite "$release" "$root" true; then
    note "FAIL: the $release root could not be made (above); nothing was checked on $release" >&2
    outcome[$release]="FAIL: no root, nothing checked"
    continue
  fi
  note "== the $release root took $((SECONDS - start)) s"
  failed=()
  for c in "${commands[@]}"; do
    start=$SECONDS
    note "== $release: $c"
    if as_root env -u DISPLAY scripts/fresh-root.sh "$root" "$c"; then
      note "== $release: $c passed in $((SECONDS - start)) s"
    else
      note "FAIL: $release: $c failed after $((SECONDS - start)) s" >&2
      failed+=("$c")
    fi
  done
  if [ ${#failed[@]} -gt 0 ]; then
    outcome[$release]="FAIL: ${failed[*]} (root kept in $root)"
  elif remove_root "$root"; then
    outcome[$release]="passed: ${commands[*]}"
  else
    outcome[$release]="FAIL: its root could not be removed after every check passed"
  fi
done

# One line per supported release, and one per release asked for that is none.
status=0
declare -A reported=()
for release in "${supported[@]}" "${releases[@]}"; do
  [ -z "${reported[$release]:-}" ] || continue
  reported[$release]=1
  if [ -n "${outcome[$release]:-}" ]; then
    case ${outcome[$release]} in FAIL*) status=1 ;; esac
    note "$release: ${outcome[$release]}"
  elif [ "$release" = "$here" ]; then
    note "$release: this machine's own, checked by .ci/run"
  else
    note "$release: not checked (RELEASES=${RELEASES:-})"
  fi
done
[ "$status" = 0 ] || die "a release failed (above)"
note "every check passed in a fresh root of each of: ${releases[*]}"
