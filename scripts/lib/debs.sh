# shellcheck shell=bash
# Checks of built .deb files, for the package check (scripts/ci/package.sh): two builds of the same
# sources byte for byte alike, and every time stamp inside one the release's. Source it from bash at
# the top of the sources, with a `fail` function that prints its message and stops:
#   . scripts/lib/debs.sh

# Two .deb files byte for byte the same, their checksums printed: bytes take in everything a build
# may spoil, file modes, owners and times, contents, the control fields. Where they differ, what
# dpkg-deb shows of each (the control fields, the files with their modes, owners, sizes and times)
# is compared on the error stream, and it fails.
same_debs() {  # DEB OTHER_DEB
  local sums view
  sums=$(sha256sum "$1" "$2")
  echo "$sums"
  if [ "$(cut -d' ' -f1 <<<"$sums" | uniq | wc -l)" -ne 1 ]; then
    for view in --info --contents; do
      diff <(dpkg-deb "$view" "$1") <(dpkg-deb "$view" "$2") >&2 || true
    done
    fail "the two builds gave different .deb files (above)"
  fi
}

# Every time stamp of the .deb's control and data archives is STAMP, in seconds since the epoch.
deb_stamps_are() {  # DEB STAMP
  local part mtimes
  for part in --ctrl-tarfile --fsys-tarfile; do
    mtimes=$(dpkg-deb "$part" "$1" | /usr/bin/python3 -c 'import sys, tarfile
print(" ".join(sorted({str(m.mtime) for m in tarfile.open(fileobj=sys.stdin.buffer, mode="r|*")})))')
    [ "$mtimes" = "$2" ] || fail "dpkg-deb $part: time stamps $mtimes, not $2 (SOURCE_DATE_EPOCH or the changelog)"
  done
}
