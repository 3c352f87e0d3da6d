#!/usr/bin/env bash
# Packaging check. Builds the .deb with scripts/package.sh from four copies of the same sources and
# wants the same bytes from each: this checkout, the same in another build directory, a git archive
# export (no .git, and a build that runs no git), and a checkout owned by another user, which git
# refuses ("dubious ownership"); its time stamps, version and AppStream release date must be those
# of packaging/changelog as dpkg-parsechangelog reads it, and a changelog that cannot be read or
# disagrees with the project's version must stop the configure step. Checks that building installs
# and runs none of Debian's checking tools; runs this release's lintian on the .deb and wants no
# error, warning or pedantic tag; wants the font link to point at Liberation Sans where this
# release keeps it (packaging/releases), and the package to depend on packaging/releases' font line,
# which names the package that holds it here; wants the programs
# stripped without a .comment section and the doc directory to hold copyright and changelog.gz
# only; validates the menu entries (desktop-file-validate) and the AppStream components
# (appstreamcli, pedantic, and over the package's tree as lintian runs it); renders the manual
# pages and wants no warning; checks that a moved source install still starts; installs the
# package, starts both editions from an unrelated directory in an X server of its own
# (tools/package_play.py) under SDL's default renderer, as players get it, sees their menu with its
# texts and leaves through Exit (status 0), and
# again with the font moved where another release keeps it (a system upgraded past the release
# the package was built on); then purges the package and checks that nothing it brought is left.
# Works as root, or as a user with sudo. Leaves the menu screenshots in <build>/package-check/.
set -euo pipefail
me=package.sh
cd "$(dirname "$0")/../.."
. scripts/lib/common.sh
. scripts/lib/releases.sh

build=$(realpath -m -- "${PKG_BUILD_DIR:-build-pkg}")
package=car-game
launchers=(car-game car-game-ed2)
python=/usr/bin/python3   # the system one, which has python3-xlib
wait_s=120                # generous bound for anything that waits on the game

# The installed game plays under SDL's default renderer, the one players get.
renderer=default
apt() { as_root env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
fail() { die "FAIL: $*"; }
installed() { dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; }

scripts/install-deps.sh play test package package-check
if installed; then
  fail "$package is already installed here; remove it first (apt-get purge $package)"
fi

work=$(mktemp -d)
we_installed=0
cleanup() {
  if [ "$we_installed" = 1 ] && installed; then
    note "purging $package after a failed check" >&2
    apt purge -y -qq "$package" >/dev/null || true
  fi
  if [ -e "$work/other-owner" ]; then as_root rm -rf "$work/other-owner"; fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- The build group holds no checking tool --------------------------------------------------
# What apt would bring for the groups that scripts/package.sh installs, with everything they depend
# on, must not contain a package of the checks' group.
read -r -a build_groups < <(sed -n 's|^"$source_dir/scripts/install-deps.sh" ||p' scripts/package.sh)
[ ${#build_groups[@]} -gt 0 ] || fail "cannot find the groups that scripts/package.sh installs"
mapfile -t check_packages < <(scripts/install-deps.sh --list package-check)
build_closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
                  --no-replaces --no-enhances $(scripts/install-deps.sh --list "${build_groups[@]}") |
                grep -v '^ ' | sort -u)
for p in "${check_packages[@]}"; do
  if grep -qx "$p" <<<"$build_closure"; then
    fail "building the .deb (groups ${build_groups[*]}) installs $p, a tool of the checks"
  fi
done
echo "building the .deb (groups ${build_groups[*]}): installs none of ${check_packages[*]}"

# --- Build the package from four copies of the sources: one .deb -------------------------------
# The sources as they stand here: HEAD, or a commit of the working tree's changes that
# git stash create makes without touching the branch, the index or the stash.
git rev-parse --git-dir >/dev/null 2>&1 || fail "the reproducibility check needs a git checkout"
tree=$(git stash create)
[ -n "$tree" ] || tree=HEAD

rm -rf "$build"
deb=$(scripts/package.sh "$build")
elsewhere=$(scripts/package.sh "$work/elsewhere/build")

# A git archive export has no .git, and its build must run no git and none of the checks: each of
# these commands, if run, leaves its name in a log and fails.
mkdir -p "$work/export/car-game" "$work/tripwire"
git archive "$tree" | tar -x -C "$work/export/car-game"
[ ! -e "$work/export/car-game/.git" ] || fail "the git archive export has a .git"
for tool in git lintian appstreamcli desktop-file-validate man groff; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$work/tripwire.log" >"$work/tripwire/$tool"
  chmod +x "$work/tripwire/$tool"
done
exported=$(PATH="$work/tripwire:$PATH" "$work/export/car-game/scripts/package.sh" "$work/export/build")
if [ -s "$work/tripwire.log" ]; then
  cat "$work/tripwire.log" >&2
  fail "building the .deb ran git or a checking tool (above)"
fi

# A checkout owned by another user, built by this one: git refuses it (dubious ownership) under
# git's own defaults, which the build gets too, whatever this machine's git configuration says.
other=$work/other-owner/car-game
mkdir -p "$other"
git archive "$tree" | tar -x -C "$other"
cp -a .git "$other/.git"
as_root chown -R nobody "$work/other-owner"
git_defaults=(GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null)
if env "${git_defaults[@]}" git -C "$other" log -1 >/dev/null 2>"$work/git.err" ||
   ! grep -q "dubious ownership" "$work/git.err"; then
  cat "$work/git.err" >&2
  fail "git does not refuse the checkout owned by nobody; the build from it would prove nothing"
fi
other_owner=$(env "${git_defaults[@]}" "$other/scripts/package.sh" "$work/other-owner-build")

echo "== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
sums=$(sha256sum "$deb" "$elsewhere" "$exported" "$other_owner")
echo "$sums"
if [ "$(cut -d' ' -f1 <<<"$sums" | uniq | wc -l)" -ne 1 ]; then
  for other_deb in "$elsewhere" "$exported" "$other_owner"; do
    for view in --info --contents; do
      diff <(dpkg-deb "$view" "$deb") <(dpkg-deb "$view" "$other_deb") >&2 || true
    done
  done
  fail "the same sources gave different .deb files (above)"
fi
echo "the same .deb from this checkout, another build directory, a git archive export without git, and a checkout git refuses"

# The release facts are the changelog's newest entry, as dpkg reads it: every time stamp in the
# .deb (unless the builder set SOURCE_DATE_EPOCH), the version, the AppStream release date.
changelog_time=$(dpkg-parsechangelog -l packaging/changelog -STimestamp)
changelog_version=$(dpkg-parsechangelog -l packaging/changelog -SVersion)
stamp=${SOURCE_DATE_EPOCH:-$changelog_time}
tar_mtimes() { "$python" -c 'import sys, tarfile
print(" ".join(sorted({str(m.mtime) for m in tarfile.open(fileobj=sys.stdin.buffer, mode="r|*")})))'; }
for part in --ctrl-tarfile --fsys-tarfile; do
  mtimes=$(dpkg-deb "$part" "$deb" | tar_mtimes)
  [ "$mtimes" = "$stamp" ] || fail "dpkg-deb $part: time stamps $mtimes, not $stamp (SOURCE_DATE_EPOCH or the changelog)"
done
[ "$(dpkg-deb --field "$deb" Version)" = "$changelog_version" ] ||
  fail "the .deb's version $(dpkg-deb --field "$deb" Version) is not the changelog's $changelog_version"
echo "time stamps $stamp and version $changelog_version: the changelog's newest entry"

# A changelog that disagrees with project() or cannot be read stops the configure step, with a
# message; the export serves as the sources to break.
refuses_changelog() {  # what sed-script wanted-message
  local copy=$work/broken/car-game
  rm -rf "$work/broken"
  mkdir -p "$copy"
  cp -a "$work/export/car-game/." "$copy"
  sed -i "$2" "$copy/packaging/changelog"
  if cmake -S "$copy" -B "$work/broken/build" -DCAR_GAME_TESTS=OFF >"$work/broken.out" 2>&1; then
    fail "a changelog with $1 configures"
  fi
  grep -q "$3" "$work/broken.out" || { cat "$work/broken.out" >&2; fail "a changelog with $1: no message '$3'"; }
  echo "a changelog with $1: configuring stops, saying so"
}
refuses_changelog "another version" '1s/(\([^)]*\))/(\1.1)/' "make them the same"
refuses_changelog "no trailer line" '/^ -- /d' "Cannot read the release from the changelog"
rm -rf "$work/broken"

# --- Debian's checks of the .deb --------------------------------------------------------------
# The one answered check: the game has no homepage, which AppStream 1.0 and later warn of
# (packaging/lintian-overrides); --show-overrides lists it.
lintian --version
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
mapfile -t places < <(font_places)
printf '%s\n' "${places[@]}" | grep -Fxq -- "$system_font" ||
  fail "font/arial.ttf links to $(readlink "$font"), none of the places of Liberation Sans: ${places[*]}"
[ -f "$system_font" ] || fail "font/arial.ttf links to $system_font, which this system does not have"
font_package=$(dpkg-query -S "$system_font" | cut -d: -f1)
font_line=$(font_depends)
depends=$(dpkg-deb --field "$deb" Depends)
for dep in libsdl2-2.0-0 libsdl2-ttf-2.0-0; do
  grep -Eq "(^|, )$dep( |,|$)" <<<"$depends" || fail "the package does not depend on $dep: $depends"
done
sed 's/, /\n/g' <<<"$depends" | grep -Fxq -- "$font_line" ||
  fail "the package's Depends has no '$font_line' (packaging/releases): $depends"
sed 's/ | /\n/g' <<<"$font_line" | grep -Eq "^$font_package( |$)" ||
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
cmp -s "$doc/copyright" packaging/copyright || fail "$doc/copyright is not packaging/copyright"
gzip -dc "$doc/changelog.gz" | cmp -s - packaging/changelog || fail "$doc/changelog.gz is not packaging/changelog"
echo "doc: changelog.gz and copyright alone"

for launcher in "${launchers[@]}"; do
  for size in 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$launcher.png
    file -b "$png" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
      fail "$png is not a ${size}x${size} RGBA PNG"
  done
done

# Every launcher has its manual page, and every page renders without a warning.
for launcher in "${launchers[@]}"; do
  [ -x "$root/usr/games/$launcher" ] || fail "no launcher /usr/games/$launcher in the package"
  page=$root/usr/share/man/man6/$launcher.6.gz
  [ -e "$page" ] || fail "no manual page $launcher(6) in the package"
  gzip -t "$page" || fail "$page is not gzip"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$launcher(6) renders with warnings: $warnings"
  MANWIDTH=80 man -l "$page" | grep -q "EXIT STATUS" || fail "$launcher(6) renders to nothing"
done
echo "manual pages: ${launchers[*]} in section 6, rendered without a warning"

# The menu entries and the AppStream components, each naming the other. The game has no homepage:
# AppStream 1.0 and later warn of that (url-homepage-missing), and the check shows it as an info;
# 0.16 knows no such tag.
appstream_answers=()
if dpkg --compare-versions "$(dpkg-query -W -f='${Version}' appstream)" ge 1.0~; then
  appstream_answers=(--override=url-homepage-missing=info)
fi
validate_desktop_files() {  # prefix
  local desktop metainfo launcher
  for launcher in "${launchers[@]}"; do
    desktop=$1/share/applications/$launcher.desktop
    desktop-file-validate "$desktop" || fail "$desktop does not validate"
    for key in 'Name\[fr\]' 'GenericName\[fr\]' 'Comment\[fr\]' 'Keywords\[fr\]'; do
      grep -q "^$key=." "$desktop" || fail "$desktop has no $key"
    done
    metainfo=$(grep -l "<launchable type=\"desktop-id\">$launcher.desktop</launchable>" \
                 "$1"/share/metainfo/*.metainfo.xml) || fail "no AppStream component launches $launcher.desktop"
    [ "$(wc -l <<<"$metainfo")" -eq 1 ] || fail "more than one AppStream component launches $launcher.desktop"
    appstreamcli validate --pedantic --no-net "${appstream_answers[@]}" "$metainfo" || fail "$metainfo does not validate"
    release_date=$(date -u -d "@$changelog_time" +%F)
    grep -q "<release version=\"$changelog_version\" date=\"$release_date\">" "$metainfo" ||
      fail "$metainfo: no release $changelog_version of $release_date, the changelog's newest entry"
    grep -q "<binary>$launcher</binary>" "$metainfo" || fail "$metainfo does not provide $launcher"
    for tag in name summary p; do
      grep -q "<$tag xml:lang=\"fr\">" "$metainfo" || fail "$metainfo has no French $tag"
    done
  done
  echo "$1: ${launchers[*]}: menu entries and AppStream components valid"
}
validate_desktop_files "$root/usr"
# What lintian's AppStream check runs on the package's tree, with the one answer above.
appstreamcli validate-tree --no-net "${appstream_answers[@]}" "$root" || fail "the package's tree does not validate"

# --- The game, started in an X server ---------------------------------------------------------
check_dir=$build/package-check
mkdir -p "$check_dir"
play() {  # name=launcher...
  CAR_GAME_RENDERER=$renderer PYTHONPATH=tests/lib "$python" tools/package_play.py "$check_dir" "$@" ||
    fail "the installed game did not play its menu through to Exit"
}

# One start of a launcher in an unrelated directory, its environment changed by env's arguments: it
# must say that the game cannot start and end with status 1.
refuses_to_start() {  # launcher-path what env-args...
  local launcher=$1 what=$2 rc=0
  shift 2
  (cd "$work" && exec env "$@" timeout -s KILL "$wait_s" "$launcher") \
    >"$work/nodisplay.out" 2>"$work/nodisplay.err" || rc=$?
  if [ "$rc" -ne 1 ] || ! grep -q "ne peut pas demarrer" "$work/nodisplay.err"; then
    cat "$work/nodisplay.err" >&2
    fail "$what: exit status $rc"
  fi
  echo "$what: says so, exit status $rc"
}

# Without a display, or with one that cannot be opened, the launcher or the game says so and
# fails with status 1, instead of running an invisible game.
no_display() {  # launcher-path name
  local dead=
  refuses_to_start "$1" "$2 without a display" -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER
  for n in $(seq 200 219); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then dead=:$n; break; fi
  done
  [ -n "$dead" ] || fail "no free display number in 200-219 for the unreachable-display check"
  refuses_to_start "$1" "$2 with the unreachable display $dead" -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$dead"
}

# --- A source install, moved as a whole, still finds its programs, data and copied font ---------
cmake -S . -B "$work/source-build" -DCMAKE_BUILD_TYPE=Release -DCAR_GAME_TESTS=OFF -DCAR_GAME_SYSTEM_FONT=OFF >/dev/null
cmake --build "$work/source-build" -j"$(job_count)" >/dev/null
cmake --install "$work/source-build" --prefix "$work/stage" >/dev/null
mv "$work/stage" "$work/moved"
[ -f "$work/moved/share/games/car-game/font/arial.ttf" ] && [ ! -L "$work/moved/share/games/car-game/font/arial.ttf" ] ||
  fail "a source install does not carry its own copy of the font"
validate_desktop_files "$work/moved"
no_display "$work/moved/games/car-game" "moved car-game"
play moved-car-game="$work/moved/games/car-game"
rm -rf "$work/moved" "$work/source-build"

# Every path the package brings that is not on the machine yet: all of it must go on purge.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\.||' -e 's|/$||' | grep -v '^$' >"$work/paths"
: >"$work/new_paths"
while IFS= read -r path; do
  if [ ! -e "$path" ] && [ ! -L "$path" ]; then
    echo "$path" >>"$work/new_paths"
  fi
done <"$work/paths"

# --- Install the package -------------------------------------------------------------------------
we_installed=1
apt install -y -qq --no-install-recommends "$deb"
installed || fail "$package is not installed after apt-get install"
dpkg --verify "$package" || fail "installed files differ from the package"
dpkg -L "$package" >"$work/listed"
: >"$work/listed_files"
while IFS= read -r path; do
  if [ -f "$path" ] || [ -L "$path" ]; then
    echo "$path" >>"$work/listed_files"
  fi
done <"$work/listed"
[ -s "$work/listed_files" ] || fail "dpkg -L lists no files of $package"
while IFS= read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || fail "$path of the package is not installed"
done <"$work/new_paths"

# A normal user's login PATH (not root's, which has no /usr/games) finds both launchers.
user_path=$(runuser -u nobody -- env -i sh -lc 'echo "$PATH"')
for launcher in "${launchers[@]}"; do
  found=$(PATH=$user_path command -v "$launcher") || fail "$launcher is not on a normal user's PATH ($user_path)"
  [ "$found" = "/usr/games/$launcher" ] || fail "$launcher on a user's PATH is $found, not /usr/games/$launcher"
  warnings=$(MANWIDTH=80 man --warnings "$launcher" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $launcher warns: $warnings"
done
validate_desktop_files /usr

no_display "/usr/games/car-game" "installed car-game"
play car-game=/usr/games/car-game car-game-ed2=/usr/games/car-game-ed2

# A system upgraded past the release the package was built on keeps Liberation Sans in the other
# directory (Debian 12: liberation2/, 13 and later: liberation/): in a mount namespace of its own,
# the font directory is a scratch one that holds the font at the other place, and the installed
# game still plays its menu with its texts. A chroot whose root is no mount point of its own has no
# such namespace (unshare cannot make its mounts private): there the check says it did not run.
other_font=$(printf '%s\n' "${places[@]}" | grep -Fxv -- "$system_font" | sed -n 1p)
[ -n "$other_font" ] || fail "packaging/releases names no other place of Liberation Sans than $system_font"
if as_root unshare --mount true 2>"$work/unshare.err"; then
  cp "$system_font" "$work/font.ttf"
  mkdir -p "$work/cache"
  as_root env XDG_CACHE_HOME="$work/cache" CAR_GAME_RENDERER=$renderer PYTHONPATH=tests/lib unshare --mount sh -c \
    'mount -t tmpfs none /usr/share/fonts/truetype && mkdir -p "${2%/*}" && cp "$1" "$2" && shift 2 && exec "$@"' \
    sh "$work/font.ttf" "$other_font" "$python" tools/package_play.py "$check_dir" \
    moved-font-car-game=/usr/games/car-game moved-font-car-game-ed2=/usr/games/car-game-ed2 ||
    fail "with the font moved to $other_font, the installed game did not play its menu through to Exit"
else
  note "NOT CHECKED: the game with the font moved to $other_font; no private mount namespace here: $(cat "$work/unshare.err")" >&2
fi

# --- Remove it and check nothing is left -------------------------------------------------------
apt purge -y -qq "$package"
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -qv 'not-installed'; then
  fail "$package is still known to dpkg after purge: $(dpkg-query -W -f='${Status}' "$package")"
fi
while IFS= read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    fail "$path is left after purge"
  fi
done < <(cat "$work/listed_files" "$work/new_paths")
we_installed=0
note "$package built four times alike, checked, installed, played and purged; nothing of it is left"
