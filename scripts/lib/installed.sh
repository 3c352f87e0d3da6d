# shellcheck shell=bash
# Checks of the game's files under an install prefix (/usr once installed, usr/ of an unpacked
# .deb, a source install), shared by the package check (scripts/ci/package.sh) and the package's
# own tests (debian/tests). Source it from bash at the top of the sources, with a `fail` function
# that prints its message and stops:
#   . scripts/lib/installed.sh

launchers=(car-game car-game-ed2)

# The release of debian/changelog's newest entry, "VERSION YYYY-MM-DD": the date as its trailer
# writes it.
changelog_release() {
  local version date
  version=$(dpkg-parsechangelog -l debian/changelog -SVersion) || return 1
  date=$(dpkg-parsechangelog -l debian/changelog -SDate | cut -d' ' -f2-4) || return 1
  echo "$version $(date -u -d "$date" +%F)"
}

# Both manual pages, in section 6, rendered without a warning.
check_manual_pages() {  # prefix
  local launcher page warnings
  for launcher in "${launchers[@]}"; do
    page=$1/share/man/man6/$launcher.6.gz
    gzip -t "$page" || fail "$page is no gzip file"
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$launcher(6) renders with warnings: $warnings"
    grep -q "EXIT STATUS" <<<"$(MANWIDTH=80 man -l "$page")" || fail "$launcher(6) renders to nothing"
  done
  echo "$1: manual pages ${launchers[*]} in section 6, rendered without a warning"
}

# The menu entries and the AppStream components, each naming the other, in English and French, the
# components with the release of debian/changelog. The game has no homepage: AppStream 1.0 and later
# warn of that (url-homepage-missing), shown here as an info; 0.16 knows no such tag.
appstream_answers=()
if dpkg --compare-versions "$(dpkg-query -W -f='${Version}' appstream 2>/dev/null)" ge 1.0~; then
  appstream_answers=(--override=url-homepage-missing=info)
fi
check_desktop_files() {  # prefix
  local desktop metainfo launcher key tag version date
  read -r version date < <(changelog_release) || fail "cannot read the release from debian/changelog"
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
    grep -q "<release version=\"$version\" date=\"$date\">" "$metainfo" ||
      fail "$metainfo: no release $version of $date, debian/changelog's newest entry"
    grep -q "<binary>$launcher</binary>" "$metainfo" || fail "$metainfo does not provide $launcher"
    for tag in name summary p; do
      grep -q "<$tag xml:lang=\"fr\">" "$metainfo" || fail "$metainfo has no French $tag"
    done
  done
  echo "$1: ${launchers[*]}: menu entries and AppStream components valid, release $version of $date"
}
