#!/usr/bin/env bash
# Packaging check: builds the release .deb and shows what is in it, checks that an install tree
# still starts after being moved, installs the package, validates its menu entries and icons,
# starts both installed editions through their launchers from an unrelated directory under an X
# server of its own, waits for the menu, leaves through Exit (exit status 0), then purges the
# package and checks that nothing it brought is left. Works as root, or as a user with sudo.
# Leaves the menu screenshots in <build>/package-check/.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${PKG_BUILD_DIR:-build-pkg}
package=car-game
launchers=(car-game car-game-ed2)
python=/usr/bin/python3   # the system one, which has python3-xlib
wait_s=120                # generous bound for anything that waits on the game or the X server

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "package.sh: need root or sudo to install the package" >&2; exit 1; }
  sudo=(sudo)
fi
apt() { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
fail() { echo "package.sh: FAIL: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; }

scripts/install-deps.sh play test package
if installed; then
  fail "$package is already installed here; remove it first (apt-get purge $package)"
fi

# --- Build the package -------------------------------------------------------------------------
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCAR_GAME_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/"$package"_*.deb
(cd "$build" && cpack -G DEB)
debs=("$(pwd)/$build"/"$package"_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single $package .deb"
deb=${debs[0]}
echo "== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
for field in Maintainer Section Description; do
  [ -n "$(dpkg-deb --field "$deb" "$field")" ] || fail "the package has no $field"
done
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libsdl2-2.0-0 libsdl2-ttf-2.0-0; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib: $depends"
done

work=$(mktemp -d)
check_dir=$build/package-check
rm -rf "$check_dir"
mkdir -p "$check_dir"
xvfb_pid=
game_pid=
we_installed=0
cleanup() {
  if [ -n "$game_pid" ]; then kill -KILL "$game_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  if [ "$we_installed" = 1 ] && installed; then
    echo "package.sh: purging $package after a failed check" >&2
    apt purge -y -qq "$package" >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Every path the package brings that is not on the machine yet: all of it must go on purge.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\.||' -e 's|/$||' | grep -v '^$' >"$work/paths"
: >"$work/new_paths"
while IFS= read -r path; do
  if [ ! -e "$path" ] && [ ! -L "$path" ]; then
    echo "$path" >>"$work/new_paths"
  fi
done <"$work/paths"

# --- The X server and the game -----------------------------------------------------------------
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq $((wait_s * 10))); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display number"
display=:$(head -n 1 "$work/display")

# Waits for the window's picture to show the menu (many colours, not a black or blank window) and
# saves it as a PPM screenshot.
see_menu() {  # window-id screenshot
  DISPLAY=$display "$python" - "$1" "$2" "$wait_s" <<'EOF'
import sys, time
from Xlib import X, display, error

wid, out, bound = int(sys.argv[1], 0), sys.argv[2], float(sys.argv[3])
least_colours = 64
d = display.Display()
win = d.create_resource_object("window", wid)
deadline = time.monotonic() + bound
colours = 0
while True:
    try:
        g = win.get_geometry()
        img = win.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
        data = img.data if isinstance(img.data, bytes) else img.data.encode("latin-1")
        pixels = memoryview(data).cast("I")
        colours = len({p & 0xFFFFFF for p in pixels})
        if (g.width, g.height) != (840, 650):
            sys.exit(f"the window is {g.width}x{g.height}, not 840x650")
        if colours >= least_colours:
            rgb = bytearray(g.width * g.height * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
            with open(out, "wb") as f:
                f.write(b"P6\n%d %d\n255\n" % (g.width, g.height) + bytes(rgb))
            print(f"menu seen: {colours} distinct colours, saved {out}")
            sys.exit(0)
    except error.XError:
        pass
    if time.monotonic() > deadline:
        sys.exit(f"no menu within {bound:.0f} s: the window shows {colours} distinct colours")
    time.sleep(0.2)
EOF
}

# Starts a launcher from an empty directory with only a display, sees the menu, clicks Exit and
# expects the program to end with status 0.
play_menu_exit() {  # launcher-path name
  local launcher=$1 name=$2 rundir wid rc
  rundir=$(mktemp -d "$work/run.XXXX")
  (cd "$rundir" && exec env DISPLAY="$display" MESA_SHADER_CACHE_DISABLE=true "$launcher") \
    >"$check_dir/$name.out" 2>"$check_dir/$name.err" &
  game_pid=$!
  wid=$(DISPLAY=$display timeout "$wait_s" xdotool search --sync --pid "$game_pid" | head -n 1) ||
    { cat "$check_dir/$name.err" >&2; fail "$name: no window appeared"; }
  see_menu "$wid" "$check_dir/$name-menu.ppm" || fail "$name: the menu was not shown"
  DISPLAY=$display xdotool mousemove --window "$wid" 650 100 click 1
  for _ in $(seq $((wait_s * 10))); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$game_pid" 2>/dev/null; then
    fail "$name: still running ${wait_s} s after Exit was clicked"
  fi
  rc=0
  wait "$game_pid" || rc=$?
  game_pid=
  [ "$rc" -eq 0 ] || { cat "$check_dir/$name.err" >&2; fail "$name: exit status $rc after Exit"; }
  echo "$name: menu shown, Exit clicked, exit status 0"
}

# Without a display, or with one that cannot be opened, the launcher or the game says so and
# fails, instead of running an invisible game.
no_display() {  # launcher-path name
  local rc=0 dead=
  (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout -s KILL "$wait_s" "$1") \
    >"$work/nodisplay.out" 2>"$work/nodisplay.err" || rc=$?
  if [ "$rc" -eq 0 ] || [ "$rc" -eq 137 ] || ! grep -q "ne peut pas demarrer" "$work/nodisplay.err"; then
    cat "$work/nodisplay.err" >&2
    fail "$2 without a display: exit status $rc"
  fi
  echo "$2 without a display: says so, exit status $rc"

  for n in $(seq 200 219); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then dead=:$n; break; fi
  done
  [ -n "$dead" ] || fail "no free display number in 200-219 for the unreachable-display check"
  rc=0
  (cd "$work" && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$dead" timeout -s KILL "$wait_s" "$1") \
    >"$work/nodisplay.out" 2>"$work/nodisplay.err" || rc=$?
  if [ "$rc" -eq 0 ] || [ "$rc" -eq 137 ] || ! grep -q "ne peut pas demarrer" "$work/nodisplay.err"; then
    cat "$work/nodisplay.err" >&2
    fail "$2 with the unreachable display $dead: exit status $rc"
  fi
  echo "$2 with the unreachable display $dead: says so, exit status $rc"
}

# --- A moved install tree still finds its programs and data --------------------------------------
cmake --install "$build" --prefix "$work/stage" >/dev/null
mv "$work/stage" "$work/moved"
no_display "$work/moved/bin/car-game" "moved car-game"
play_menu_exit "$work/moved/bin/car-game" moved-car-game
rm -rf "$work/moved"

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
  [ -e "$path" ] || fail "$path of the package is not installed"
done <"$work/new_paths"

for launcher in "${launchers[@]}"; do
  [ "$(command -v "$launcher")" = "/usr/bin/$launcher" ] || fail "$launcher is not /usr/bin/$launcher on PATH"
done

mapfile -t desktops < <(grep '^/usr/share/applications/.*\.desktop$' "$work/listed")
[ ${#desktops[@]} -eq ${#launchers[@]} ] || fail "expected ${#launchers[@]} .desktop files, found ${#desktops[@]}"
for desktop in "${desktops[@]}"; do
  desktop-file-validate "$desktop" || fail "$desktop does not validate"
  exec_cmd=$(sed -n 's/^Exec=//p' "$desktop")
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  command -v "$exec_cmd" >/dev/null || fail "$desktop: Exec=$exec_cmd is not on PATH"
  for size in 48 64 128 256; do
    png=/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
    file -b "$png" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
      fail "$png is not a ${size}x${size} RGBA PNG"
  done
  echo "$desktop: valid, Exec=$exec_cmd, Icon=$icon in 4 sizes"
done

no_display "$(command -v car-game)" "installed car-game"
for launcher in "${launchers[@]}"; do
  play_menu_exit "$(command -v "$launcher")" "$launcher"
done

kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=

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
echo "package.sh: $package built, installed, played and purged; nothing of it is left"
