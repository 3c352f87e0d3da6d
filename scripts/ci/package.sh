#!/usr/bin/env bash
# Packaging check, of the .deb that debian/ builds (scripts/package.sh) and of its source package:
#  - building installs none of the checks' tools and runs none of them, nor git;
#  - the same bytes from two builds that differ in all a build may differ in: this checkout through
#    scripts/package.sh, and a git archive export (no .git) built in another directory by another
#    user, with another umask, a clock 400 days on, and the tests built (not run): the nocheck
#    profile leaves them out and must change nothing;
#  - every time stamp and the version are debian/changelog's newest entry, and a changelog whose
#    release cannot be read stops the configure step, saying so;
#  - the source package: its build dependencies installed (the font as packaging/releases' line),
#    lintian with no error or warning, a current Standards-Version on the newest release;
#  - configuring without GoogleTest leaves its tests out and says so;
#  - this release's lintian on the .deb with no error, warning or pedantic tag; the font link to
#    Liberation Sans where this release keeps it and the package depending on packaging/releases'
#    font line; the programs stripped without a .comment section; copyright and changelog.gz alone
#    in the doc directory; the icons; the manual pages, menu entries and AppStream components
#    (scripts/lib/installed.sh), and the tree as lintian's AppStream check sees it;
#  - a source install with its own font, moved as a whole, still starts both games;
#  - the package's own tests (debian/tests), run by autopkgtest on this machine (its null
#    virtualisation: CI's machines and the fresh roots of the other releases are throw-away
#    machines of the very release to check, which need no image or container made first); then the
#    package is purged and nothing it brought may be left.
# Works as root, or as a user with sudo. Leaves the menu pictures and autopkgtest's logs in
# <build>/package-check/.
set -euo pipefail
me=package.sh
cd "$(dirname "$0")/../.."
. scripts/lib/common.sh
. scripts/lib/releases.sh
. scripts/lib/debs.sh

build=$(realpath -m -- "${PKG_BUILD_DIR:-build-pkg}")
package=car-game
python=/usr/bin/python3   # the system one, which has python3-xlib

apt() { as_root env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
fail() { die "FAIL: $*"; }
installed() { [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" = 'install ok installed' ]; }

# The test group: libfaketime for the build with another clock, and the tests' build dependencies.
scripts/install-deps.sh play test package package-check
. scripts/lib/installed.sh
if installed; then
  fail "$package is already installed here; remove it first (apt-get purge $package)"
fi

work=$(mktemp -d)
chmod 755 "$work"   # the other user's build reads and writes below it
we_installed=0
cleanup() {
  if [ "$we_installed" = 1 ] && installed; then
    note "purging $package after a failed check" >&2
    apt purge -y -qq "$package" >/dev/null || true
  fi
  as_root rm -rf "$work"
}
trap cleanup EXIT

# --- The build group holds no checking tool --------------------------------------------------
# What apt would bring for the groups that scripts/package.sh installs, with everything they depend
# on, must not contain a package of the checks' group.
read -r -a build_groups < <(sed -n 's|^"$source_dir/scripts/install-deps.sh" ||p' scripts/package.sh)
[ ${#build_groups[@]} -gt 0 ] || fail "cannot find the groups that scripts/package.sh installs"
# Taken through a command substitution, so that a failed listing stops the script (a process
# substitution's status is lost), and held to be non-empty: an empty list would pass the test below.
check_list=$(scripts/install-deps.sh --list package-check)
build_list=$(scripts/install-deps.sh --list "${build_groups[@]}")
mapfile -t check_packages <<<"$check_list"
mapfile -t build_packages <<<"$build_list"
[ -n "${check_packages[0]}" ] && [ -n "${build_packages[0]}" ] ||
  fail "cannot list the packages of the groups package-check and ${build_groups[*]}"
build_closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
                  --no-replaces --no-enhances "${build_packages[@]}" | grep -v '^ ' | sort -u)
for p in "${check_packages[@]}"; do
  if grep -qx "$p" <<<"$build_closure"; then
    fail "building the .deb (groups ${build_groups[*]}) installs $p, a tool of the checks"
  fi
done
echo "building the .deb (groups ${build_groups[*]}): installs none of ${check_packages[*]}"

# --- Two builds, one .deb -----------------------------------------------------------------------
# The sources as they stand here: HEAD, or a commit of the working tree's changes that git stash
# create makes without touching the branch, the index or the stash.
git rev-parse --git-dir >/dev/null 2>&1 || fail "the reproducibility check needs a git checkout"
tree=$(git stash create)
export_dir=$work/export/car-game
mkdir -p "$export_dir"
git archive "${tree:-HEAD}" | tar -x -C "$export_dir"
[ ! -e "$export_dir/.git" ] || fail "the git archive export has a .git"

# Each of these commands, if a build runs it, leaves its name in a log and fails.
mkdir -p "$work/tripwire" "$work/tripwire-log"
chmod 1777 "$work/tripwire-log"
for tool in git lintian appstreamcli desktop-file-validate autopkgtest; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$work/tripwire-log/ran" >"$work/tripwire/$tool"
  chmod +x "$work/tripwire/$tool"
done
tripwire() {  # what
  if [ -s "$work/tripwire-log/ran" ]; then
    cat "$work/tripwire-log/ran" >&2
    fail "$1 ran git or a checking tool (above)"
  fi
}

rm -rf "$build"
deb=$(PATH="$work/tripwire:$PATH" scripts/package.sh "$build")
tripwire "scripts/package.sh"

# The other build: the export, copied to another directory and owned by nobody, who builds it with
# umask 077 and a clock 400 days on (libfaketime; file times as they are), the tests built.
other=$work/other/deep/car-game
mkdir -p "$other"
cp -a "$export_dir/." "$other"
as_root chown -R nobody "$work/other"
faketime_lib=$(grep -m1 '/libfaketime\.so\.1$' <<<"$(dpkg -L libfaketime)") || fail "no libfaketime.so.1"
if ! (cd "$other" && umask 077 && as_root runuser -u nobody -- env -i PATH="$work/tripwire:$PATH" \
        HOME=/nonexistent LC_ALL=C.UTF-8 LD_PRELOAD="$faketime_lib" FAKETIME=+400d NO_FAKE_STAT=1 \
        DEB_BUILD_OPTIONS="nocheck parallel=$(job_count)" dpkg-buildpackage -b -us -uc) >"$work/other.log" 2>&1; then
  tail -n 40 "$work/other.log" >&2
  fail "the other build failed (the end of its log above)"
fi
tripwire "the build of the export"
if grep -q 'DCAR_GAME_TESTS=OFF' "$work/other.log"; then fail "the other build left the tests out; it was to build them"; fi
other_deb=$(ls "$work"/other/deep/car-game_*.deb)

echo "== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
same_debs "$deb" "$other_deb"
echo "the same .deb from this checkout and from an export without git, built elsewhere by nobody with umask 077, a clock 400 days on and the tests"

# The release is debian/changelog's newest entry, as dpkg reads it: every time stamp in the .deb
# (unless the builder set SOURCE_DATE_EPOCH) and the version.
changelog_time=$(dpkg-parsechangelog -STimestamp)
changelog_version=$(dpkg-parsechangelog -SVersion)
stamp=${SOURCE_DATE_EPOCH:-$changelog_time}
deb_stamps_are "$deb" "$stamp"
[ "$(dpkg-deb --field "$deb" Version)" = "$changelog_version" ] ||
  fail "the .deb's version $(dpkg-deb --field "$deb" Version) is not the changelog's $changelog_version"
echo "time stamps $stamp and version $changelog_version: debian/changelog's newest entry"

# A changelog whose release cannot be read stops the configure step, with a message.
for broken in '/^ -- /d' '1s/^car-game (\([^)]*\))/car-game \1/'; do
  copy=$work/broken/car-game
  rm -rf "$work/broken"
  mkdir -p "$copy"
  cp -a "$export_dir/." "$copy"
  sed -i "$broken" "$copy/debian/changelog"
  if cmake -S "$copy" -B "$work/broken/build" -DCAR_GAME_TESTS=OFF >"$work/broken.out" 2>&1; then
    fail "a changelog edited with sed '$broken' configures"
  fi
  grep -q "Cannot read the release from" "$work/broken.out" ||
    { cat "$work/broken.out" >&2; fail "a changelog edited with sed '$broken': no message"; }
  echo "a changelog edited with sed '$broken': configuring stops, saying it cannot read the release"
done
rm -rf "$work/broken"

# --- The source package ---------------------------------------------------------------------------
# Every build dependency installed, the font of Build-Depends as packaging/releases' line.
font_line=$(font_depends)
build_depends=$(awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, "") } on && /^[^ \t]/ && !/^Build-Depends:/ { on = 0 }
                     on { printf "%s ", $0 }' debian/control | tr ',' '\n' | sed -E 's/^ +//; s/ +$//; s/ +/ /g')
grep -Fxq -- "$font_line" <<<"$build_depends" ||
  fail "debian/control's Build-Depends has no '$font_line' (packaging/releases' depends line)"
(cd "$export_dir" && dpkg-checkbuilddeps) || fail "the build dependencies of debian/control are not installed"
echo "dpkg-checkbuilddeps: every build dependency of debian/control is installed, the font as '$font_line'"
source_copy=$work/source/car-game
mkdir -p "$source_copy"
cp -a "$export_dir/." "$source_copy"
(cd "$source_copy" && dpkg-buildpackage -S -us -uc -d) >"$work/source.log" 2>&1 ||
  { cat "$work/source.log" >&2; fail "dpkg-buildpackage -S failed"; }
# The policy a release's lintian knows ends at that release: on the newest supported one the
# Standards-Version must be current, on an older one it may be newer than its lintian knows.
newest=$(release_suites | tail -n 1)
here=$(scripts/fresh-root.sh --machine-suite)
newer_ok=()
if [ "$here" != "$newest" ]; then newer_ok=(--suppress-tags newer-standards-version); fi
lintian --version
echo "lintian on the source package:"
lintian --pedantic -I --fail-on error,warning "${newer_ok[@]}" "$work"/source/car-game_*.dsc >"$work/source.tags" ||
  { cat "$work/source.tags"; fail "lintian reports errors or warnings on the source package"; }
cat "$work/source.tags"
if grep -q 'out-of-date-standards-version' "$work/source.tags"; then
  fail "debian/control's Standards-Version is not the current policy's"
fi

# Without GoogleTest, configuring leaves its tests out, says so, and goes on.
cmake -S "$export_dir" -B "$work/no-gtest" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/no-gtest.log" 2>&1 ||
  { cat "$work/no-gtest.log" >&2; fail "configuring without GoogleTest stops"; }
grep -q 'Tests left out for no GoogleTest' "$work/no-gtest.log" ||
  { cat "$work/no-gtest.log" >&2; fail "configuring without GoogleTest does not say which tests it leaves out"; }
echo "configuring without GoogleTest: $(grep 'Tests left out for no GoogleTest' "$work/no-gtest.log")"
rm -rf "$work/no-gtest"

# --- Debian's checks of the .deb --------------------------------------------------------------
# The one answered check: the game has no homepage, which AppStream 1.0 and later warn of
# (packaging/lintian-overrides); --show-overrides lists it.
lintian --pedantic -I -E --show-overrides --fail-on error,warning,pedantic "$deb" ||
  fail "lintian reports errors, warnings or pedantic tags on the .deb"
echo "lintian: no error, no warning, no pedantic tag (any info tag or override is listed above)"

# The font link points at Liberation Sans where a supported release keeps it, and one this system
# has; the package depends on packaging/releases' font line, an alternative of which is the
# package that holds the font here.
root=$work/root
dpkg-deb -x "$deb" "$root"
font=$root/usr/share/games/car-game/font/arial.ttf
[ -L "$font" ] || fail "font/arial.ttf in the package is not a link"
system_font=$(realpath -m "$font")
system_font=${system_font#"$root"}
grep -Fxq -- "$system_font" <<<"$(font_places)" ||
  fail "font/arial.ttf links to $(readlink "$font"), none of the places of Liberation Sans: $(font_places | tr '\n' ' ')"
[ -f "$system_font" ] || fail "font/arial.ttf links to $system_font, which this system does not have"
font_package=$(dpkg-query -S "$system_font" | cut -d: -f1)
depends=$(dpkg-deb --field "$deb" Depends)
for dep in libsdl2-2.0-0 libsdl2-ttf-2.0-0; do
  grep -Eq "(^|, )$dep( |,|$)" <<<"$depends" || fail "the package does not depend on $dep: $depends"
done
grep -Fxq -- "$font_line" <<<"${depends//, /$'\n'}" ||
  fail "the package's Depends has no '$font_line' (packaging/releases): $depends"
grep -Eq "^$font_package( |$)" <<<"${font_line// | /$'\n'}" ||
  fail "the package's font dependency '$font_line' does not name $font_package, which holds the font here"
echo "font/arial.ttf links to $system_font, of $font_package, which the package's '$font_line' names"

# The programs are stripped as Debian strips them: no symbol table, no .comment.
for program in "$root"/usr/libexec/car-game/car_game "$root"/usr/libexec/car-game/car_game_ed2; do
  sections=$(readelf -S -W "$program") || fail "$program is not an ELF file"
  if grep -Eq ' \.(comment|symtab) ' <<<"$sections"; then
    fail "$program keeps its .comment or .symtab section"
  fi
done
echo "programs: stripped, no .comment section"

# The doc directory holds what Debian requires, the changelog as Debian compresses it.
doc=$root/usr/share/doc/car-game
[ "$(ls -A "$doc" | tr '\n' ' ')" = "changelog.gz copyright " ] ||
  fail "$doc holds $(ls -A "$doc" | tr '\n' ' '), not changelog.gz and copyright alone"
cmp -s "$doc/copyright" debian/car-game.copyright || fail "$doc/copyright is not debian/car-game.copyright"
gzip -dc "$doc/changelog.gz" | cmp -s - debian/changelog || fail "$doc/changelog.gz is not debian/changelog"
echo "doc: changelog.gz and copyright alone"

for launcher in "${launchers[@]}"; do
  [ -x "$root/usr/games/$launcher" ] || fail "no launcher /usr/games/$launcher in the package"
  for size in 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$launcher.png
    "$python" -c 'import sys, PIL.Image
i = PIL.Image.open(sys.argv[1]); sys.exit(i.format != "PNG" or i.mode != "RGBA" or i.size != (int(sys.argv[2]),) * 2)' \
      "$png" "$size" || fail "$png is not a ${size}x${size} RGBA PNG"
  done
done
echo "launchers ${launchers[*]}, each with its icons in 48, 64, 128 and 256 pixels"
check_manual_pages "$root/usr"
check_desktop_files "$root/usr"
# What lintian's AppStream check runs on the package's tree, with the one answer of
# scripts/lib/installed.sh.
appstreamcli validate-tree --no-net "${appstream_answers[@]}" "$root" || fail "the package's tree does not validate"

# --- A source install, moved as a whole, still finds its programs, data and copied font ---------
check_dir=$build/package-check
mkdir -p "$check_dir"
cmake -S "$export_dir" -B "$work/source-build" -DCMAKE_BUILD_TYPE=Release -DCAR_GAME_TESTS=OFF \
      -DCAR_GAME_SYSTEM_FONT=OFF >/dev/null
cmake --build "$work/source-build" -j"$(job_count)" >/dev/null
cmake --install "$work/source-build" --prefix "$work/stage" >/dev/null
mv "$work/stage" "$work/moved"
[ -f "$work/moved/share/games/car-game/font/arial.ttf" ] && [ ! -L "$work/moved/share/games/car-game/font/arial.ttf" ] ||
  fail "a source install does not carry its own copy of the font"
check_desktop_files "$work/moved"
debian/tests/no-display "$work/moved/games/car-game" || fail "the moved source install starts without a display"
CAR_GAME_RENDERER=default PYTHONDONTWRITEBYTECODE=1 "$python" tools/package_play.py \
  "$check_dir" moved-car-game="$work/moved/games/car-game" || fail "the moved source install did not play its menu through to Exit"
rm -rf "$work/moved" "$work/source-build"

# --- The package's own tests on the installed package, then its purge ------------------------
# Every path the package brings that is not on the machine yet: all of it must go on purge.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\.||' -e 's|/$||' | grep -v '^$' >"$work/paths"
: >"$work/new_paths"
while IFS= read -r path; do
  if [ ! -e "$path" ] && [ ! -L "$path" ]; then
    echo "$path" >>"$work/new_paths"
  fi
done <"$work/paths"

we_installed=1
rm -rf "$check_dir/autopkgtest"
rc=0
as_root autopkgtest --no-built-binaries --output-dir "$check_dir/autopkgtest" "$deb" "$source_copy/" -- null || rc=$?
echo "autopkgtest's results:"
sed 's/^/  /' "$check_dir/autopkgtest/summary"
case $rc in
  0) ;;
  2) note "NOT CHECKED: a test of the package was skipped here (SKIP in the results above)" >&2 ;;
  *) fail "autopkgtest exited with status $rc: a test of the package failed (logs in $check_dir/autopkgtest)" ;;
esac
installed || fail "$package is not installed after autopkgtest"
while IFS= read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || fail "$path of the package is not installed"
done <"$work/new_paths"

apt purge -y -qq "$package"
status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
if [ -n "$status" ] && [[ $status != *not-installed ]]; then
  fail "$package is still known to dpkg after purge: $status"
fi
while IFS= read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    fail "$path is left after purge"
  fi
done <"$work/new_paths"
we_installed=0
note "$package built twice alike, checked, installed, tested by its own tests and purged; nothing of it is left"
