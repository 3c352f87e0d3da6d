#!/usr/bin/env bash
# Runs one command on a fresh Debian machine of any release: makes a new root file system of the
# suite with mmdebstrap from this machine's apt sources, clones the committed tree (HEAD) into it,
# runs the command there as root in a chroot, and prints how many packages that command installed,
# with their download and installed sizes (the counts of docs/performance.md come from it), and CI runs
# the suite of the other releases through it (scripts/ci/releases.sh). Needs root and mmdebstrap
# (scripts/install-deps.sh roots).
#   scripts/fresh-root.sh [--suite SUITE] [--arch ARCH] ROOT [COMMAND...]
#   scripts/fresh-root.sh --machine-suite    prints the suite a root gets by default, and does nothing
#   scripts/fresh-root.sh [--suite SUITE] --sources    prints the apt entries a root would get
#     COMMAND runs in the clone, /root/car-game (default: scripts/play.sh). A ROOT that exists is
#     used again as it is, clone and installed packages included, if it is of the architecture asked for.
#     --suite SUITE makes the root of that Debian release: bookworm, trixie, sid, ... (default: this
#     machine's own, the suite of its apt sources, else VERSION_CODENAME of /etc/os-release). The
#     root gets this machine's archives with their suites moved to SUITE: its -updates and -security
#     suites go along where the machine has them, except to sid, which has none.
#     --arch ARCH makes (or takes) a root of another Debian architecture: s390x, arm64, i386, ... One
#     that this machine runs natively (i386 on amd64) runs under `setarch linux32`; any other runs
#     under qemu-user, which needs arch-test, qemu-user-static and a binfmt_misc handler for ARCH
#     with the flag F. That handler is the whole machine's: this script only checks for it, up
#     front, and says what is missing; register it by hand and remove it afterwards
#     (docs/building.md).
# The root is a throw-away test machine: its apt accepts a Release file past its Valid-Until date,
# as an archive copy's unstable often is (the signatures are still checked).
# With DISPLAY set, the command gets it and the host's /tmp/.X11-unix, so the game can open its
# window on an X server of the host (an Xvfb, say).
set -euo pipefail
. "$(dirname "$0")/lib/common.sh"
export LC_ALL=C   # one sort order for the package lists that sort, comm and join compare
usage() { echo "usage: $0 [--suite SUITE] [--arch ARCH] ROOT [COMMAND...] | --machine-suite | [--suite SUITE] --sources" >&2; exit 2; }

# This machine's apt entries, one a line: URI, suite, components, signed-by file (or -). Both the
# one-line form (sources.list) and the deb822 form (*.sources) are read; source-package entries and
# disabled ones are left out, and so are the machine's own repositories: a file: or cdrom: one, or a
# flat one (its suite a path ending in /), such as the one autopkgtest adds for the package it tests
# while CI's package check runs beside the roots. A root could reach none of them.
apt_dir=${FRESH_ROOT_APT_DIR:-/etc/apt}   # another only for the tests of this reading
machine_sources() {
  machine_entries | awk '$1 !~ /^(file|cdrom):/ && $2 !~ /\/$/'
}
machine_entries() {
  local f
  for f in "$apt_dir/sources.list" "$apt_dir"/sources.list.d/*.list; do
    [ -s "$f" ] || continue
    awk '$1 == "deb" {
      signed = "-"; i = 2
      if ($2 ~ /^\[/) {
        for (; i <= NF; i++) {
          if ($i ~ /^\[?signed-by=/) { signed = $i; sub(/^\[?signed-by=/, "", signed); sub(/\]$/, "", signed) }
          if ($i ~ /\]$/) break
        }
        i++
      }
      comps = ""; for (j = i + 2; j <= NF; j++) comps = comps (comps == "" ? "" : ",") $j
      print $i, $(i + 1), comps, signed
    }' "$f"
  done
  for f in "$apt_dir"/sources.list.d/*.sources; do
    [ -s "$f" ] || continue
    # Stanzas are separated by blank lines; a field may go on over lines that start with a space.
    awk 'function flush(   n, u, s, i, j, us, ss) {
           if (types ~ /(^| )deb( |$)/ && enabled != "no") {
             n = split(uris, us, " "); split(suites, ss, " ")
             for (i = 1; i <= n; i++) for (j = 1; j in ss; j++) print us[i], ss[j], comps, signed
           }
           types = uris = suites = comps = ""; signed = "-"; enabled = ""; field = ""
         }
         BEGIN { signed = "-" }
         /^#/ { next }
         /^[ \t]*$/ { flush(); next }
         /^[ \t]/ { if (field == "uris") uris = uris " " $1; next }
         { field = tolower($1); sub(/:$/, "", field); value = $0; sub(/^[^:]*:[ \t]*/, "", value) }
         field == "types" { types = value }
         field == "uris" { uris = value }
         field == "suites" { suites = value }
         field == "components" { comps = value; gsub(/[ \t]+/, ",", comps) }
         field == "signed-by" { signed = (value ~ /^\//) ? value : "-" }
         field == "enabled" { enabled = tolower(value) }
         END { flush() }' "$f"
  done
}

# This machine's release: the suite of its first archive entry that is a release itself (bookworm,
# not bookworm-updates), else what /etc/os-release says. On unstable, os-release names the next
# release, not sid, so the sources come first. The entries are read to the end: stopping at the
# first would leave their writer to die of SIGPIPE, which pipefail makes this function's failure.
machine_suite() {
  local s
  s=$(machine_sources | awk '$2 !~ /-/ && s == "" { s = $2 } END { print s }')
  if [ -z "$s" ] && [ "$apt_dir" = /etc/apt ] && [ -r /etc/os-release ]; then
    s=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  fi
  echo "$s"
}

# The apt entries of a root of the suite $1, one-line form: the machine's entries with their suites
# moved to that one, so that bookworm-security of a Debian 12 machine becomes trixie-security for a
# root of trixie. Unstable has no -updates or -security suite.
root_sources() {
  machine_sources | awk -v to="$1" '
    { rest = ""; s = $2
      if (s ~ /-/) { rest = s; sub(/^[^-]*/, "", rest) }
      if (rest != "" && (to == "sid" || to == "unstable" || to == "experimental")) next
      opts = ($4 == "-") ? "" : "[signed-by=" $4 "] "
      comps = $3; gsub(/,/, " ", comps)
      line = "deb " opts $1 " " to rest " " comps
      if (!(line in seen)) { seen[line] = 1; print line } }'
}

arch=""
suite=""
while [ $# -gt 0 ]; do
  case $1 in
    --arch)
      [ $# -ge 2 ] || usage
      [[ $2 =~ ^[a-z][a-z0-9]*$ ]] || die --status 2 "'$2' is no Debian architecture name"
      arch=$2
      shift 2
      ;;
    --suite)
      [ $# -ge 2 ] || usage
      [[ $2 =~ ^[a-z][a-z0-9]*$ ]] ||
        die --status 2 "'$2' is no Debian release name (bookworm, trixie, sid, ...)"
      suite=$2
      shift 2
      ;;
    --machine-suite)
      [ $# -eq 1 ] || usage
      machine_suite
      exit 0
      ;;
    --sources)
      [ $# -eq 1 ] || usage
      [ -n "$suite" ] || suite=$(machine_suite)
      root_sources "$suite"
      exit 0
      ;;
    *) break ;;
  esac
done
if [ $# -lt 1 ] || [[ $1 == -* ]]; then usage; fi
[ "$(id -u)" -eq 0 ] || die "needs root (mmdebstrap, mount, chroot)"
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
    die "needs arch-test to see whether $arch runs here (apt-get install arch-test)"
  known=0
  arch-test "$arch" >/dev/null 2>&1 || known=$?
  [ "$known" -ne 2 ] || die --status 2 "arch-test knows no architecture '$arch'"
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
      {
        echo "$me: $arch does not run natively here and needs qemu-user through binfmt_misc:"
        printf '  %s\n' "${missing[@]}"
        echo "Register the handler by hand and remove it afterwards, as docs/building.md's" \
          "\"Tests on another architecture\" says (this script never does)."
      } >&2
      exit 1
    fi
    echo "== $arch runs here under qemu-user ($(sed -n 's/^interpreter //p' "$handler"))"
  fi
fi

if [ ! -e "$root" ]; then
  command -v mmdebstrap >/dev/null ||
    die "needs mmdebstrap (scripts/install-deps.sh roots)"
  [ -n "$suite" ] || suite=$(machine_suite)
  [[ $suite =~ ^[a-z][a-z0-9]*$ ]] ||
    die "cannot tell this machine's release from its apt sources; name one with --suite"
  mapfile -t entries < <(root_sources "$suite")
  [ ${#entries[@]} -gt 0 ] || die "this machine has no apt sources to take the archive from"
  echo "== making a fresh Debian $suite root of $arch in $root from:"
  printf '     %s\n' "${entries[@]}"
  mmdebstrap --quiet --arch="$arch" --aptopt='Acquire::Check-Valid-Until "false"' "$suite" "$root" "${entries[@]}" ||
    die "mmdebstrap could not make the $suite root in $root"
fi
root_arch=$(chroot "$root" dpkg --print-architecture) ||
  die "cannot run the programs of $root here"
[ "$root_arch" = "$arch" ] ||
  die "$root is a root of $root_arch, not $arch (--arch $root_arch takes it)"
clone=$root/root/car-game
if [ ! -d "$clone" ]; then
  # The committed tree comes over in a bundle of HEAD that the checkout's owner writes: run through
  # sudo, this script is root, and git refuses root a repository that another user owns.
  bundle=$root/tmp/car-game.bundle
  (cd / && runuser -u "$(stat -c %U -- "$repo")" -- git -C "$repo" bundle create --quiet - HEAD) >"$bundle"
  git -c advice.detachedHead=false clone --quiet "$bundle" "$clone"
  rm -f -- "$bundle"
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
# The root is a mount point of its own, as a machine's / is: without that, nothing inside it can
# make a private mount namespace (unshare cannot change the propagation of a / that is no mount),
# which the launcher test and the package check use to move the font where another release keeps it.
mount --bind "$root" "$root"
mount --make-private "$root"
mounted+=("$root")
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
