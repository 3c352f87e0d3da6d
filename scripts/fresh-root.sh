#!/usr/bin/env bash
# Measures what the project installs on a fresh Debian 12 machine: makes a new Debian 12 root file
# system with mmdebstrap from this machine's apt sources, clones the committed tree (HEAD) into it,
# runs one command there as root in a chroot, and prints how many packages that command installed,
# with their download and installed sizes. A manual tool for the README's figures, not run by CI;
# needs root and mmdebstrap (apt-get install mmdebstrap).
#   scripts/fresh-root.sh [--arch ARCH] ROOT [COMMAND...]
#     COMMAND runs in the clone, /root/car-game (default: scripts/play.sh). A ROOT that exists is
#     used again as it is, clone and installed packages included, if it is of the architecture asked for.
#     --arch ARCH makes (or takes) a root of another Debian architecture: s390x, arm64, i386, ... One
#     that this machine runs natively (i386 on amd64) runs under `setarch linux32`; any other runs
#     under qemu-user, which needs arch-test, qemu-user-static and a binfmt_misc handler for ARCH
#     with the flag F. That handler is the whole machine's: this script only checks for it, up
#     front, and says what is missing; register it by hand and remove it afterwards (README.md).
# With DISPLAY set, the command gets it and the host's /tmp/.X11-unix, so the game can open its
# window on an X server of the host (an Xvfb, say).
set -euo pipefail
export LC_ALL=C   # one sort order for the package lists that sort, comm and join compare
usage() { echo "usage: $0 [--arch ARCH] ROOT [COMMAND...]" >&2; exit 2; }
arch=""
if [ "${1:-}" = --arch ]; then
  [ $# -ge 2 ] || usage
  arch=$2
  shift 2
  [[ $arch =~ ^[a-z][a-z0-9]*$ ]] || { echo "fresh-root.sh: '$arch' is no Debian architecture name" >&2; exit 2; }
fi
if [ $# -lt 1 ] || [[ $1 == -* ]]; then usage; fi
[ "$(id -u)" -eq 0 ] || { echo "fresh-root.sh: needs root (mmdebstrap, mount, chroot)" >&2; exit 1; }
repo=$(cd "$(dirname "$0")/.." && pwd)
root=$1
shift
command=("$@")
[ ${#command[@]} -gt 0 ] || command=(scripts/play.sh)

host_arch=$(dpkg --print-architecture)
[ -n "$arch" ] || arch=$host_arch
in_root=(chroot)
if [ "$arch" != "$host_arch" ]; then
  # Whether ARCH runs here, and how: natively, or under qemu-user through binfmt_misc. Everything that
  # is missing is said at once.
  command -v arch-test >/dev/null ||
    { echo "fresh-root.sh: needs arch-test to see whether $arch runs here (apt-get install arch-test)" >&2; exit 1; }
  known=0
  arch-test "$arch" >/dev/null 2>&1 || known=$?
  [ "$known" -ne 2 ] || { echo "fresh-root.sh: arch-test knows no architecture '$arch'" >&2; exit 2; }
  if arch-test -n "$arch" >/dev/null 2>&1; then
    echo "== $arch runs natively here (as a 32-bit personality)"
    in_root=(setarch linux32 chroot)
  else
    # Debian's architecture names and qemu's, where they differ.
    case $arch in
      amd64) qemu=x86_64 ;; arm64) qemu=aarch64 ;; armel | armhf) qemu=arm ;; ppc64el) qemu=ppc64le ;;
      powerpc) qemu=ppc ;; *) qemu=$arch ;;
    esac
    binfmt=/proc/sys/fs/binfmt_misc
    handler=$binfmt/qemu-$qemu
    missing=()
    [ -e "$binfmt/status" ] || missing+=("binfmt_misc is not mounted on $binfmt")
    if [ ! -e "$handler" ]; then
      missing+=("no binfmt_misc handler qemu-$qemu is registered")
      [ -e "/usr/bin/qemu-$qemu-static" ] || missing+=("no /usr/bin/qemu-$qemu-static (apt-get install qemu-user-static)")
    else
      [ "$(head -n 1 "$handler")" = enabled ] || missing+=("the handler qemu-$qemu is disabled")
      grep -q '^flags: .*F' "$handler" ||
        missing+=("the handler qemu-$qemu lacks the flag F, so its emulator would have to be inside the root")
      interpreter=$(sed -n 's/^interpreter //p' "$handler")
      [ -e "$interpreter" ] || missing+=("the handler's emulator $interpreter is not there")
    fi
    if [ ${#missing[@]} -eq 0 ] && [ "$known" -ne 0 ]; then
      missing+=("arch-test $arch fails: $(arch-test "$arch" 2>&1 || true)")
    fi
    if [ ${#missing[@]} -gt 0 ]; then
      echo "fresh-root.sh: $arch does not run natively here and needs qemu-user through binfmt_misc:" >&2
      printf '  %s\n' "${missing[@]}" >&2
      echo "Register the handler by hand and remove it afterwards, as README.md's \"Tests on another" \
        "architecture\" says (this script never does)." >&2
      exit 1
    fi
    echo "== $arch runs here under qemu-user ($(sed -n 's/^interpreter //p' "$handler"))"
  fi
fi

if [ ! -e "$root" ]; then
  command -v mmdebstrap >/dev/null || { echo "fresh-root.sh: needs mmdebstrap (apt-get install mmdebstrap)" >&2; exit 1; }
  sources=()
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    if [ -s "$f" ] && grep -q '^[^#]' "$f"; then sources+=("$f"); fi
  done
  [ ${#sources[@]} -gt 0 ] || { echo "fresh-root.sh: this machine has no apt sources to copy" >&2; exit 1; }
  echo "== making a fresh Debian 12 root of $arch in $root"
  mmdebstrap --quiet --arch="$arch" bookworm "$root" "${sources[@]}"
fi
root_arch=$(chroot "$root" dpkg --print-architecture) ||
  { echo "fresh-root.sh: cannot run the programs of $root here" >&2; exit 1; }
[ "$root_arch" = "$arch" ] ||
  { echo "fresh-root.sh: $root is a root of $root_arch, not $arch (--arch $root_arch takes it)" >&2; exit 1; }
clone=$root/root/car-game
if [ ! -d "$clone" ]; then
  git clone --quiet "$repo" "$clone"
  git -C "$clone" checkout --quiet --detach "$(git -C "$repo" rev-parse HEAD)"
fi
echo "== $(git -C "$clone" log --oneline -1)"
if [ -e /etc/resolv.conf ]; then cp -L /etc/resolv.conf "$root/etc/resolv.conf"; fi

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" || true
  done
}
trap cleanup EXIT
bind() {  # host-path path-in-root
  mkdir -p "$root$2"
  mount --rbind "$1" "$root$2"
  mount --make-rslave "$root$2"
  mounted+=("$root$2")
}
bind /proc /proc
bind /sys /sys
bind /dev /dev
env_in=(HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
if [ -n "${DISPLAY:-}" ]; then
  if [ -d /tmp/.X11-unix ]; then bind /tmp/.X11-unix /tmp/.X11-unix; fi
  env_in+=(DISPLAY="$DISPLAY")
fi

# What is installed: one line per package, name:arch and installed size in KiB.
installed() {
  chroot "$root" dpkg-query -W -f '${db:Status-Abbrev} ${Package}:${Architecture} ${Installed-Size}\n' |
    awk '$1 == "ii" { print $2, $3 }' | sort
}
debs() { find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -printf '%f %s\n' | sort; }
installed >"$root/tmp/before.pkgs"
debs >"$root/tmp/before.debs"

echo "== in $root: ${command[*]}"
rc=0
"${in_root[@]}" "$root" /usr/bin/env -i "${env_in[@]}" /bin/bash -c 'cd /root/car-game && exec "$@"' bash "${command[@]}" || rc=$?

installed >"$root/tmp/after.pkgs"
debs >"$root/tmp/after.debs"
new=$(comm -13 <(cut -d' ' -f1 "$root/tmp/before.pkgs") <(cut -d' ' -f1 "$root/tmp/after.pkgs"))
count=$(grep -c . <<<"$new" || true)
# Sizes in MB of 1,000,000 bytes, as apt-get prints them.
installed_mb=$(join <(sort <<<"$new") "$root/tmp/after.pkgs" | awk '{ s += $2 } END { printf "%.1f", s * 1024 / 1e6 }')
download_mb=$(comm -13 "$root/tmp/before.debs" "$root/tmp/after.debs" | awk '{ s += $2 } END { printf "%.1f", s / 1e6 }')
sort <<<"$new" >"$root/tmp/new.pkgs"
echo "== packages: $(grep -c . "$root/tmp/before.pkgs") before, $(grep -c . "$root/tmp/after.pkgs") after," \
  "$count newly installed (listed in $root/tmp/new.pkgs); downloaded $download_mb MB, installed $installed_mb MB"
echo "== exit status of the command: $rc"
exit "$rc"
