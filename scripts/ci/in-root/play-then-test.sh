#!/usr/bin/env bash
# What a new player then contributor of a fresh machine runs, in the README's order: scripts/play.sh
# (which installs only what playing needs, configures build/ without the tests and builds; with no
# display here its game cannot start, and must say so), then scripts/test.sh in the same build/,
# which installs the tests' tools afterwards and must find every one of them: a test left out stops
# its configure step. CI runs it in the fresh root of each release but its own machine's
# (packaging/releases), as that release's one run of the whole suite.
set -euo pipefail
me=play-then-test.sh
cd "$(dirname "$0")/../../.."
. scripts/lib/common.sh
log=$(mktemp)
trap 'rm -f "$log"' EXIT
rc=0
env -u DISPLAY -u WAYLAND_DISPLAY scripts/play.sh >"$log" 2>&1 || rc=$?
if [ "$rc" -ne 1 ] || ! grep -q "ne peut pas demarrer" "$log"; then
  tail -n 30 "$log" >&2
  die "scripts/play.sh without a display: exit status $rc, not 1 with the game's message that it cannot start"
fi
note "scripts/play.sh installed, built and started the race, which said it cannot start without a display"
scripts/test.sh
