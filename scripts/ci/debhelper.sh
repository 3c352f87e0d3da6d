#!/usr/bin/env bash
# A Debian maintainer's build of the tree. Makes the smallest debian/ in a scratch copy of the
# sources: packaging/debian/ (rules that run dh with the cmake build system and give it the font
# dependency of packaging/releases, control, the source's copyright), packaging/changelog, and
# packaging/copyright as the binary package's. The font in control's Build-Depends must be
# packaging/releases' depends line, and dpkg-checkbuilddeps must find every build dependency
# installed by scripts/install-deps.sh. Builds the source package, on which lintian may report no
# error or warning (nor out-of-date-standards-version; newer-standards-version only on a release
# older than the newest supported, whose lintian predates the current policy), and the binary
# package with dpkg-buildpackage, as a distribution does, with none of the project's options: once
# with the tests (dh_auto_test runs the whole suite; the empty home directory of the build and the
# one debhelper gives the tests must stay empty: no Mesa shader cache, no file at all), and once with
# nocheck, which must give the same package byte for byte. Configuring without GoogleTest must leave
# its tests out with a message. Both packages must hold the same files, with the same modes, as the
# project's own .deb (scripts/package.sh), and the same control fields but Installed-Size; lintian
# --pedantic -I may report on them no tag that it does not report on the project's .deb. Works as
# root, or as a user with sudo for the installs.
#   scripts/ci/debhelper.sh
set -euo pipefail
me=debhelper.sh
cd "$(dirname "$0")/../.."
source_dir=$PWD
. scripts/lib/common.sh
. scripts/lib/releases.sh

fail() { die "FAIL: $*"; }
jobs=$(job_count)

scripts/install-deps.sh play test package debhelper package-check
umask 022
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sources as they stand here (a commit of the working tree's changes, which git stash create
# makes without touching the branch, the index or the stash), without any build directory.
copy=$work/src/car-game
mkdir -p "$copy"
if git rev-parse --git-dir >/dev/null 2>&1; then
  tree=$(git stash create)
  git archive "${tree:-HEAD}" | tar -x -C "$copy"
else
  tar -C "$source_dir" --exclude='./build*' --exclude='./obj-*' -cf - . | tar -x -C "$copy"
fi
[ ! -e "$copy/debian" ] || fail "the sources have a debian/ directory; the package's is packaging/debian/"
cp -a packaging/debian "$copy/debian"
cp packaging/changelog "$copy/debian/changelog"
cp packaging/copyright "$copy/debian/car-game.copyright"
# The font of Build-Depends is the one line of packaging/releases, an element of the field as it is.
font_line=$(font_depends)
build_depends=$(awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, "") } on && /^[^ \t]/ && !/^Build-Depends:/ { on = 0 }
                     on { printf "%s ", $0 }' "$copy/debian/control" | tr ',' '\n' | sed -E 's/^ +//; s/ +$//; s/ +/ /g')
grep -Fxq -- "$font_line" <<<"$build_depends" ||
  fail "packaging/debian/control's Build-Depends has no '$font_line' (packaging/releases' depends line)"
(cd "$copy" && dpkg-checkbuilddeps) || fail "the build dependencies of packaging/debian/control are not installed"
echo "dpkg-checkbuilddeps: every build dependency of packaging/debian/control is installed, the font as '$font_line'"
lintian --version

# The source package first, while the copy holds no build.
(cd "$copy" && dpkg-buildpackage -S -us -uc -d) >"$work/source.log" 2>&1 ||
  { cat "$work/source.log" >&2; fail "dpkg-buildpackage -S failed"; }
# The policy a release's lintian knows ends at that release: on the newest supported one the
# Standards-Version must be current, on an older one it may be newer than its lintian knows.
newest=$(release_suites | tail -n 1)
here=$(scripts/fresh-root.sh --machine-suite)
newer_ok=()
if [ "$here" != "$newest" ]; then newer_ok=(--suppress-tags newer-standards-version); fi
echo "lintian on the source package:"
lintian --pedantic -I --fail-on error,warning "${newer_ok[@]}" "$work"/src/car-game_*.dsc >"$work/source.tags" ||
  { cat "$work/source.tags"; fail "lintian reports errors or warnings on the source package"; }
cat "$work/source.tags"
if grep -q 'out-of-date-standards-version' "$work/source.tags"; then
  fail "packaging/debian/control's Standards-Version is not the current policy's"
fi
mkdir -p "$work/source" && mv "$work"/src/car-game_* "$work/source"/

# dpkg-buildpackage in the copy; its packages go to OUT. The environment is a build daemon's:
# no display, a home directory of its own (empty), English messages.
build() {  # out [env...]
  local out=$1 home=$work/home
  shift
  rm -rf "$home"
  mkdir -p "$out" "$home"
  (cd "$copy" && env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u XDG_RUNTIME_DIR -u XDG_CACHE_HOME \
       -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" LC_ALL=C.UTF-8 "$@" \
       dpkg-buildpackage -us -uc -b) >"$out/build.log" 2>&1 || {
    # The suite runs verbose, each test's lines behind its number: those of the tests that failed
    # come first, their last lines, then the end of the build.
    local n
    for n in $(sed -n '/The following tests FAILED:/,/Errors while running CTest/s/^[[:space:]]*\([0-9][0-9]*\) - .*/\1/p' \
                 "$out/build.log"); do
      echo "== the last lines of test $n:"
      grep "^$n: " "$out/build.log" | tail -n 40
    done >&2
    tail -n 60 "$out/build.log" >&2
    fail "dpkg-buildpackage $* failed (log: the lines above)"
  }
  mv "$work"/src/*.deb "$work"/src/*.ddeb "$work"/src/*.changes "$work"/src/*.buildinfo "$out"/ 2>/dev/null || true
  # debhelper gives its commands, the tests among them, a home of their own in the tree.
  local dh_home=$copy/debian/.debhelper/generated/_source/home written
  [ -d "$dh_home" ] || fail "dpkg-buildpackage $*: no $dh_home, the home debhelper gives the tests"
  for h in "$home" "$dh_home"; do
    written=$(cd "$h" && find . -mindepth 1 -maxdepth 3 | sort)
    [ -z "$written" ] || fail "dpkg-buildpackage $* wrote into the home directory $h: $(sed -n 1,20p <<<"$written")"
  done
}
start=$SECONDS
build "$work/check" DEB_BUILD_OPTIONS="parallel=$jobs"
grep -E '^(100% tests passed|[0-9]+% tests passed)|tests failed out of' "$work/check/build.log" ||
  fail "dh_auto_test ran no test suite (log: $work/check/build.log)"
echo "dpkg-buildpackage with the tests: $((SECONDS - start)) s"
start=$SECONDS
build "$work/nocheck" DEB_BUILD_OPTIONS="nocheck parallel=$jobs" DEB_BUILD_PROFILES=nocheck
if grep -q 'tests passed' "$work/nocheck/build.log"; then fail "the nocheck build ran the tests"; fi
echo "dpkg-buildpackage with nocheck: $((SECONDS - start)) s"

dh_deb=$(ls "$work"/check/car-game_*.deb)
nocheck_deb=$(ls "$work"/nocheck/car-game_*.deb)
cmp "$dh_deb" "$nocheck_deb" || fail "the nocheck build gave another package than the build with the tests"
echo "the same package with the tests and with nocheck: $(sha256sum <"$dh_deb" | cut -c1-16)"

# Without GoogleTest, configuring leaves its tests out, says so, and goes on.
cmake -S "$copy" -B "$work/no-gtest" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/no-gtest.log" 2>&1 ||
  { cat "$work/no-gtest.log" >&2; fail "configuring without GoogleTest stops"; }
grep -q 'Tests left out for no GoogleTest' "$work/no-gtest.log" ||
  { cat "$work/no-gtest.log" >&2; fail "configuring without GoogleTest does not say which tests it leaves out"; }
echo "configuring without GoogleTest: $(grep 'Tests left out for no GoogleTest' "$work/no-gtest.log")"

# The project's own .deb, and the file lists: every path with its mode (and a link's target); the
# archive's root entry, ./, which dpkg-deb writes and cpack does not, is no file of the package.
project_deb=$(scripts/package.sh "$work/project-build")
files() { dpkg-deb -c "$1" | awk '$6 != "./" { $2 = $3 = $4 = $5 = ""; print }' | sed 's/  */ /g' | sort -k2; }
if ! diff <(files "$project_deb") <(files "$dh_deb") >"$work/files.diff"; then
  cat "$work/files.diff" >&2
  fail "the debhelper package holds other files than the project's .deb (< project, > debhelper)"
fi
echo "the debhelper package holds the project's $(files "$project_deb" | wc -l) paths, with their modes"
# The control fields, each line under its field's name, but Installed-Size: dpkg-gencontrol counts
# a directory as 1 KiB, cpack as its size on the build's file system.
fields() {
  dpkg-deb -f "$1" | awk '/^[^ ]/ { name = $1 } name != "Installed-Size:" && NF { print name " " $0 }' | sort -s -k1,1
}
if ! diff <(fields "$project_deb") <(fields "$dh_deb") >"$work/fields.diff"; then
  cat "$work/fields.diff" >&2
  fail "the debhelper package has other control fields than the project's .deb (< project, > debhelper)"
fi
echo "the debhelper package has the project's control fields, $(dpkg-deb -f "$dh_deb" | grep -c '^[^ ]') of them" \
  "(Installed-Size: $(dpkg-deb -f "$dh_deb" Installed-Size) KiB, the project's $(dpkg-deb -f "$project_deb" Installed-Size))"
echo "Depends: $(dpkg-deb -f "$dh_deb" Depends)"

# lintian: no tag on the debhelper package beyond the project's .deb's.
tags() { lintian --pedantic -I "$1" | grep -E '^[EWIPX]: ' | sed -E 's/^([EWIPX]): [^:]*: /\1: /' | sort -u || true; }
tags "$project_deb" >"$work/project.tags"
tags "$dh_deb" >"$work/dh.tags"
extra=$(comm -13 "$work/project.tags" "$work/dh.tags")
echo "lintian on the project's .deb:"; sed 's/^/  /' "$work/project.tags"
echo "lintian on the debhelper package:"; sed 's/^/  /' "$work/dh.tags"
[ -z "$extra" ] || fail "lintian tags on the debhelper package only: $extra"
echo "debhelper.sh: the smallest debian/ builds the project's package, with and without the tests"
