# The facts of each supported Debian release, as packaging/releases writes them once: the suites,
# each one's font package and the place of Liberation Sans 2, the package's font dependency, what CI
# runs in a fresh root of a release, and which font package a machine takes. Source it from bash:
#   . "$(dirname "$0")/../lib/releases.sh"
releases_file=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/packaging/releases

# The supported suites, oldest first, one a line.
release_suites() {
  awk '$1 == "release" { print $2 }' "$releases_file"
}

# Every place of Liberation Sans 2 on a supported release, one a line, each once, oldest release first.
font_places() {
  awk '$1 == "release" && !seen[$5]++ { print $5 }' "$releases_file"
}

# The font package that installs the font FONT (a place of font_places).
font_place_package() {  # FONT
  awk -v f="$1" '$1 == "release" && $5 == f { print $4; exit }' "$releases_file"
}

# The package's dependency on the font, the same on every release.
font_depends() {
  sed -n 's/^depends //p' "$releases_file"
}

# What CI runs in a fresh root of every release, in order, on one line.
release_checks() {
  sed -n 's/^checks //p' "$releases_file"
}

# The package that holds Liberation Sans 2 on a machine, given the version of fonts-liberation its
# package lists offer (empty: it has read none yet, as a fresh root) and its /etc/os-release
# VERSION_ID (empty on unstable). With a version, the version decides: fonts-liberation from its 2.x
# on, else the package of the releases whose fonts-liberation is older. Without one, the release
# decides: the newest supported release at or before VERSION_ID (the oldest, for an older one), and
# unstable's for a machine that names no VERSION_ID.
font_package_for() {  # FONTS_LIBERATION_VERSION VERSION_ID
  local apt_version=$1 version_id=$2 package from
  read -r package from < <(awk '$1 == "liberation-sans-2" { print $2, $3 }' "$releases_file")
  if [ -n "$apt_version" ]; then
    if dpkg --compare-versions "$apt_version" ge "$from"; then
      echo "$package"
    else
      awk -v p="$package" '$1 == "release" && $4 != p { print $4; exit }' "$releases_file"
    fi
    return
  fi
  awk -v id="$version_id" '
    $1 != "release" { next }
    $3 == "-" { unstable = $4; next }
    oldest == "" { oldest = $4 }
    id ~ /^[0-9]+$/ && $3 + 0 <= id + 0 { at = $4 }
    END {
      if (id !~ /^[0-9]+$/) print unstable
      else if (at != "") print at
      else print oldest
    }' "$releases_file"
}
