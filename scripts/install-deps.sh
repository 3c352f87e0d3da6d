#!/usr/bin/env bash
# Installs the Debian packages of the named groups that are missing. Works as root, or as a user
# with sudo.
#   scripts/install-deps.sh play            what building and playing need (scripts/play.sh)
#   scripts/install-deps.sh play test       and what the tests need (scripts/test.sh)
#   scripts/install-deps.sh GROUP...        any of the groups below
#   scripts/install-deps.sh --list GROUP... prints the groups' packages, one a line, installs nothing
#   scripts/install-deps.sh                 installs nothing: prints every group, what it is for and
#                                           its packages, and asks for the groups to install
set -euo pipefail
me=install-deps.sh
. "$(dirname "$0")/lib/common.sh"

# The package of Liberation Sans 2, the game's font, on this machine (scripts/lib/releases.sh): the
# version of fonts-liberation that the archive this machine reads offers decides, and a machine that
# has read none yet (a fresh root has no package lists) goes by the VERSION_ID of its os-release
# (CAR_GAME_OS_RELEASE names another file, for the tests of this choice).
. "$(dirname "$0")/lib/releases.sh"
font_package() {
  local version release
  version=$(apt-cache show --no-all-versions fonts-liberation 2>/dev/null | sed -n 's/^Version: //p' | head -n 1)
  release=$( (. "${CAR_GAME_OS_RELEASE:-/etc/os-release}" 2>/dev/null && echo "${VERSION_ID:-}") || true)
  font_package_for "$version" "$release"
}

declare -A groups=(
  # Building both programs, the images, the icons (libpng) and the font they read. CMake finds SDL2,
  # SDL2_ttf and libpng through the CMake files of their -dev packages, without pkg-config.
  [play]="cmake g++ make libsdl2-dev libsdl2-ttf-dev libpng-dev $(font_package)"
  # The unit tests; the end-to-end and reliability runs in an X server of their own, driven
  # through XTEST by the system python3 (pictures saved with Pillow), with the start second pinned
  # by libfaketime; memcheck on a session of each program.
  [test]="libgtest-dev xvfb python3 python3-xlib python3-pil libfaketime valgrind"
  # The benchmarks (scripts/bench.sh).
  [bench]="libbenchmark-dev"
  # Building the .deb (scripts/package.sh): Debian's build flags and library dependencies
  # (dpkg-buildflags, dpkg-shlibdeps), and file, with which cpack finds the programs for
  # dpkg-shlibdeps.
  [package]="dpkg-dev file"
  # A Debian maintainer's build of the tree (scripts/ci/debhelper.sh): build-essential, which
  # dpkg-buildpackage requires, and debhelper's dh, which runs CMake, the tests and the packaging.
  [debhelper]="build-essential debhelper"
  # Debian's checks of the .deb, which building it never runs (scripts/ci/package.sh): lintian, the
  # menu entries' and AppStream components' validators, man with groff for the manual pages, and
  # git for the export and the other user's checkout that must build the same .deb.
  [package-check]="lintian desktop-file-utils appstream man-db groff-base git"
  # The house style of the C++ sources (scripts/ci/style.sh), with git for the list of them.
  [style]="clang-format git"
  # Fresh roots of other Debian releases and architectures (scripts/fresh-root.sh, and CI's
  # scripts/ci/releases.sh): mmdebstrap makes them, arch-test tells which architectures run here,
  # git clones the tree into them.
  [roots]="mmdebstrap arch-test git"
)
order=(play test bench package package-check debhelper style roots)
# What each group is for, in the list that a run without a group prints.
declare -A purpose=(
  [play]="building and playing (scripts/play.sh)"
  [test]="the tests (scripts/test.sh, with play)"
  [bench]="the benchmarks (scripts/bench.sh)"
  [package]="building the .deb (scripts/package.sh)"
  [package-check]="Debian's checks of the .deb (scripts/ci/package.sh)"
  [debhelper]="a Debian maintainer's build (scripts/ci/debhelper.sh)"
  [style]="the house style (scripts/ci/style.sh)"
  [roots]="fresh roots of other releases (scripts/fresh-root.sh)"
)

usage() {
  echo "usage: $0 GROUP...          installs the missing Debian packages of the groups"
  echo "       $0 --list GROUP...   prints the groups' packages, one a line, and installs nothing"
  echo "Groups, with the packages of each on this machine:"
  local group
  for group in "${order[@]}"; do
    printf '  %-14s %s:\n  %-14s   %s\n' "$group" "${purpose[$group]}" "" "${groups[$group]}"
  done
}

list_only=0
case "${1:-}" in
  -h | --help) usage; exit 0 ;;
  --list) list_only=1; shift ;;
esac
wanted=("$@")
if [ ${#wanted[@]} -eq 0 ]; then
  # Every group together is some 30 packages and hundreds with what they depend on: that is asked
  # for by name, never taken as the default.
  { usage; echo "Name the groups to install, for example: $0 play"; } >&2
  exit 2
fi
packages=()
for group in "${wanted[@]}"; do
  [ -n "${groups[$group]+set}" ] || { echo "$me: no group '$group' (groups: ${order[*]})" >&2; exit 2; }
  read -r -a list <<<"${groups[$group]}"
  packages+=("${list[@]}")
done

if [ "$list_only" = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

note "installing, for ${wanted[*]}: ${missing[*]}"
as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
