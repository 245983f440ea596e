#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks what a user gets from the build: the tree that `cmake --install` lays under /usr, or the
# Debian package that CPack makes of it.
#
#   check-packaging.sh install|deb BUILD_DIR CONFIG VERSION SOURCE_DIR [FORTIFIED]
#
# Works in a temporary folder of its own, so it leaves the build folder and the machine unchanged.
set -euo pipefail

mode=$1
build=$2
config=$3
version=$4
source=$5
# 1 when the build uses the checked string and memory functions (not in Debug, sanitizer or
# fuzzing builds, which go without them on purpose).
fortified=${6:-1}

appId=fr.velmarin.Velmarin
# What an installation must hold, relative to the prefix /usr.
expected=(
  bin/velmarin
  bin/velmarin-cli
  share/applications/$appId.desktop
  share/metainfo/$appId.metainfo.xml
  share/icons/hicolor/48x48/apps/$appId.png
  share/icons/hicolor/256x256/apps/$appId.png
  share/man/man1/velmarin.1.gz
  share/man/man1/velmarin-cli.1.gz
  share/doc/velmarin/copyright
  share/doc/velmarin/changelog.Debian.gz
  share/doc/velmarin/reading.schema.json
)
# Each installed man page and the source it is compressed from.
manPages=(velmarin:ui/velmarin.1 velmarin-cli:cli/velmarin-cli.1)

failures=0
Fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

Need() {
  command -v "$1" >/dev/null || { echo "FAIL: $1 is missing (run scripts/install-deps)" >&2; exit 1; }
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Width and height of a PNG, from its header chunk (bytes 16 to 23, big-endian).
PngSize() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }'
}

# The value of one key of the [Desktop Entry] group (untranslated form).
DesktopKey() {
  sed -n "s/^$2=//p" "$1" | head -n 1
}

# The Debian copyright file: machine-readable (its Format line first), the program under
# GPL-3.0-or-later with that licence's own paragraph, and where the angels' texts come from.
CheckCopyright() {
  local copyright=$1
  [ -f "$copyright" ] || return 0
  [ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
    || Fail "copyright: the first line is not the machine-readable Format line"
  awk '/^Files: \*$/ { files = 1 } files && /^License: GPL-3.0-or-later$/ { found = 1 } /^$/ { files = 0 }
       END { exit !found }' "$copyright" || Fail "copyright: Files: * is not under GPL-3.0-or-later"
  [ "$(grep -c '^License: GPL-3.0-or-later$' "$copyright")" -ge 2 ] \
    || Fail "copyright: no stand-alone License: GPL-3.0-or-later paragraph with the licence's text"
  grep -q '/usr/share/common-licenses/GPL-3' "$copyright" \
    || Fail "copyright: does not point to /usr/share/common-licenses/GPL-3"
  grep -q '1823' "$copyright" && grep -q 'public domain' "$copyright" \
    || Fail "copyright: says nothing of the public-domain 1823 list the angels follow"
}

CheckInstalledTree() {
  Need groff
  Need desktop-file-validate
  Need appstreamcli
  local root=$work/root
  DESTDIR=$root cmake --install "$build" --config "$config" --prefix /usr >"$work/install.log" \
    || { cat "$work/install.log" >&2; Fail "cmake --install failed"; return; }
  local usr=$root/usr

  for path in "${expected[@]}"; do
    [ -f "$usr/$path" ] || Fail "not installed: /usr/$path"
  done
  for program in velmarin velmarin-cli; do
    [ -x "$usr/bin/$program" ] || Fail "/usr/bin/$program is not executable"
  done
  stray=$(cd "$root" && find . -type f ! -path './usr/*')
  [ -z "$stray" ] || Fail "installed outside /usr: $stray"

  local desktop=$usr/share/applications/$appId.desktop
  local metainfo=$usr/share/metainfo/$appId.metainfo.xml
  if [ -f "$desktop" ]; then
    desktop-file-validate "$desktop" || Fail "desktop-file-validate rejects $appId.desktop"
    [ "$(DesktopKey "$desktop" Name)" = "Le Velmarin des Lettres" ] || Fail "desktop entry: wrong Name="
    # The menu finds the icon and the program by these names: both must be installed.
    local icon exec
    icon=$(DesktopKey "$desktop" Icon)
    exec=$(DesktopKey "$desktop" Exec)
    for size in 48 256; do
      [ -f "$usr/share/icons/hicolor/${size}x$size/apps/$icon.png" ] \
        || Fail "desktop entry: Icon=$icon has no ${size}x$size icon"
    done
    [ -x "$usr/bin/${exec%% *}" ] || Fail "desktop entry: Exec=$exec is not an installed program"
  fi
  for size in 48 256; do
    local png=$usr/share/icons/hicolor/${size}x$size/apps/$appId.png
    if [ -f "$png" ] && [ "$(PngSize "$png")" != "${size}x$size" ]; then
      Fail "the ${size}x$size icon is $(PngSize "$png")"
    fi
  done
  if [ -f "$metainfo" ]; then
    appstreamcli validate --no-net "$metainfo" || Fail "appstreamcli rejects $appId.metainfo.xml"
    grep -q "<launchable type=\"desktop-id\">$appId.desktop</launchable>" "$metainfo" \
      || Fail "metainfo: launchable is not $appId.desktop"
    grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" \
      || Fail "metainfo: the project licence is not GPL-3.0-or-later"
    grep -q "<release version=\"$version\"" "$metainfo" \
      || Fail "metainfo: no release entry for version $version"
    for program in $(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo"); do
      [ -x "$usr/bin/$program" ] || Fail "metainfo provides $program, which is not installed"
    done
  fi

  local page man
  for page in "${manPages[@]}"; do
    man=$usr/share/man/man1/${page%%:*}.1.gz
    [ -f "$man" ] || continue
    gzip -dc "$man" | cmp -s - "$source/${page#*:}" \
      || Fail "the installed man page ${page%%:*}(1) is not ${page#*:}"
    # groff's warnings (-ww) flag requests and escapes that man would show wrongly.
    local warnings
    warnings=$(gzip -dc "$man" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || Fail "${page%%:*}(1) renders with warnings: $warnings"
  done

  CheckCopyright "$usr/share/doc/velmarin/copyright"

  # The installed companion runs without the build tree (no build-folder run path left behind).
  if [ -x "$usr/bin/velmarin-cli" ]; then
    local reading
    reading=$(cd / && "$usr/bin/velmarin-cli" Jean Dupont) || Fail "installed velmarin-cli failed"
    for text in NITH-HAIAH LELAEL LEUVIAH 50 Alchimie; do
      grep -q -- "$text" <<<"$reading" || Fail "installed velmarin-cli Jean Dupont lacks $text"
    done
  fi
}

CheckDebianPackage() {
  Need cpack
  Need dpkg-deb
  Need dpkg-shlibdeps
  Need lintian
  cpack -G DEB --config "$build/CPackConfig.cmake" -C "$config" -B "$work" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; Fail "cpack -G DEB failed"; return; }
  local debs=("$work"/velmarin_"$version"-*.deb)
  [ -f "${debs[0]}" ] || { ls "$work" >&2; Fail "no velmarin_$version-*.deb made"; return; }
  local deb=${debs[0]}

  local listing
  listing=$(dpkg-deb -c "$deb")
  for path in "${expected[@]}"; do
    grep -q -- " \./usr/$path\$" <<<"$listing" || Fail "the package lacks /usr/$path"
  done
  local outside
  outside=$(awk '{ print $6 }' <<<"$listing" | grep -v -e '^\./$' -e '^\./usr/' || true)
  [ -z "$outside" ] || Fail "the package holds files outside /usr: $outside"
  local writable
  writable=$(grep -E '^.....w|^........w' <<<"$listing" || true)
  [ -z "$writable" ] || Fail "group- or world-writable entries: $writable"

  [ "$(dpkg-deb -f "$deb" Package)" = velmarin ] || Fail "package name is not velmarin"
  # The description in English and in French.
  local description
  description=$(dpkg-deb -f "$deb" Description)
  grep -q "derives three" <<<"$description" || Fail "Description lacks its English text"
  grep -q "En français : .* prend un prénom et un nom" <<<"$description" \
    || Fail "Description lacks its French text: $description"
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/velmarin/copyright >"$work/copyright" \
    && CheckCopyright "$work/copyright"
  case "$(dpkg-deb -f "$deb" Version)" in
    "$version"-*) ;;
    *) Fail "package version $(dpkg-deb -f "$deb" Version) is not $version" ;;
  esac
  # Dependencies read from the binaries: the Qt libraries they link and the C library (a prefix
  # match, since later Debian releases suffix some library package names).
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
    grep -q "\b$library" <<<"$depends" || Fail "Depends lacks $library: $depends"
  done
  # The changelog's latest entry is this very package version.
  local latest
  latest=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/velmarin/changelog.Debian.gz \
    | gzip -dc | head -n 1)
  [[ "$latest" == "velmarin ($(dpkg-deb -f "$deb" Version)) "* ]] \
    || Fail "the changelog's latest entry is not this version: $latest"

  # Lintian as a distribution runs it: no error or warning, and no hardening tag at any level
  # (lintian ranks a missing bind now or fortify as mere information).
  local report
  report=$(lintian --display-info --fail-on error,warning "$deb" 2>&1) \
    || Fail "lintian reports errors or warnings: $(grep -E '^[EW]: ' <<<"$report")"
  local hardening
  hardening=$(grep -E '^[EWI]: [^ ]+ hardening-' <<<"$report" || true)
  if [ "$fortified" != 1 ]; then
    hardening=$(grep -v 'hardening-no-fortify-functions' <<<"$hardening" || true)
  fi
  [ -z "$hardening" ] || Fail "the programs are not fully hardened: $hardening"
  # An override that silences nothing any more says something untrue about the package.
  local unused
  unused=$(grep -E '^[EWI]: [^ ]+: (unused|mismatched)-override ' <<<"$report" || true)
  [ -z "$unused" ] || Fail "overrides that match no tag: $unused"
}

case "$mode" in
  install) CheckInstalledTree ;;
  deb) CheckDebianPackage ;;
  *) echo "usage: $0 install|deb BUILD_DIR CONFIG VERSION SOURCE_DIR" >&2; exit 2 ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "packaging $mode: all checks passed"
