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
  version=$(apt-cache show --no-all-versions fonts-liberation 2>/dev/null |
              awk '$1 == "Version:" && v == "" { v = $2 } END { print v }')
  release=$( (. "${CAR_GAME_OS_RELEASE:-/etc/os-release}" 2>/dev/null && echo "${VERSION_ID:-}") || true)
  font_package_for "$version" "$release"
}

# The groups, in the order a run without a group lists them: each is its name, what it is for, and
# its packages, between bars.
groups=(
  # Building both programs, the images, the icons (libpng) and the font they read. CMake finds SDL2,
  # SDL2_ttf and libpng through the CMake files of their -dev packages, without pkg-config.
  "play|building and playing (scripts/play.sh)|cmake g++ make libsdl2-dev libsdl2-ttf-dev libpng-dev $(font_package)"
  # The unit tests; the end-to-end and reliability runs in an X server of their own, driven
  # through XTEST by the system python3 (pictures saved with Pillow), with the start second pinned
  # by libfaketime; memcheck on a session of each program; a session of each under a headless
  # Wayland compositor, sway, with pictures from grim.
  "test|the tests (scripts/test.sh, with play)|libgtest-dev xvfb python3 python3-xlib python3-pil libfaketime valgrind sway grim"
  "bench|the benchmarks (scripts/bench.sh)|libbenchmark-dev"
  # Debian's builder of the .deb: dpkg-buildpackage (dpkg-dev), debhelper's dh, which runs CMake
  # and the packaging, and build-essential, which dpkg-buildpackage requires.
  "package|building the .deb (scripts/package.sh)|dpkg-dev debhelper build-essential"
  # Debian's checks of the .deb, which building it never runs: lintian, the menu entries' and
  # AppStream components' validators, autopkgtest, which runs the package's own tests
  # (debian/tests) on the installed game, and git for the export that must build the same .deb.
  # man and groff, with which the tests render the manual pages, come with debhelper.
  "package-check|Debian's checks of the .deb (scripts/ci/package.sh)|lintian desktop-file-utils appstream autopkgtest git"
  # clang-format, with git for the list of the C++ sources.
  "style|the house style (scripts/ci/style.sh)|clang-format git"
  # mmdebstrap makes the roots (scripts/fresh-root.sh, and CI's scripts/ci/releases.sh), arch-test
  # tells which architectures run here, git clones the tree into them.
  "roots|fresh roots of other releases (scripts/fresh-root.sh)|mmdebstrap arch-test git"
)
# The names of the groups, and the purpose and packages of each by name.
order=()
declare -A purpose=() packages_of=()
for entry in "${groups[@]}"; do
  IFS='|' read -r name what list <<<"$entry"
  order+=("$name")
  purpose[$name]=$what
  packages_of[$name]=$list
done

usage() {
  echo "usage: $0 GROUP...          installs the missing Debian packages of the groups"
  echo "       $0 --list GROUP...   prints the groups' packages, one a line, and installs nothing"
  echo "Groups, with the packages of each on this machine:"
  local group
  for group in "${order[@]}"; do
    printf '  %-14s %s:\n  %-14s   %s\n' "$group" "${purpose[$group]}" "" "${packages_of[$group]}"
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
  [ -n "${packages_of[$group]+set}" ] || { echo "$me: no group '$group' (groups: ${order[*]})" >&2; exit 2; }
  read -r -a list <<<"${packages_of[$group]}"
  packages+=("${list[@]}")
done

if [ "$list_only" = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) != *'install ok installed'* ]]; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

note "installing, for ${wanted[*]}: ${missing[*]}"
as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
