#!/usr/bin/env bash
# Installs the build into a temporary root as a user would (cmake --install,
# and the Debian package unpacked), validates the desktop entry and the
# AppStream metadata, checks the package's files and dependencies, and runs
# the installed program. Runs inside tests/harness/isolated-run.sh (TMPDIR is
# the sandbox's).
#
# usage: check-install.sh BUILD-DIR VERSION APP-ID
set -euo pipefail
build="$1" version="$2" id="$3"
work="$(mktemp -d)"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
check_files() { # root prefix
    local root="$1" prefix="$2"
    for file in bin/korvane share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
                share/icons/hicolor/scalable/apps/$id.svg share/doc/korvane/copyright; do
        [[ -f "$root$prefix/$file" ]] || fail "$prefix/$file is not installed"
    done
    for size in 16 32 48 64 128 256; do
        local png="$root$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
        if [[ ! -f "$png" ]]; then
            fail "no ${size}x${size} icon"
        elif ! file "$png" | grep -q "PNG image data, $size x $size,"; then
            fail "the ${size}x${size} icon is $(file -b "$png")"
        fi
    done
}
run_installed() { # program: runs it as a user without a display would
    local out
    if ! out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$1" --version 2>&1)"; then
        fail "$1 --version failed: $out"
    elif [[ "$out" != "Korvane $version" ]]; then
        fail "$1 --version printed: $out"
    fi
    if ! env -u DISPLAY -u WAYLAND_DISPLAY "$1" --help | grep -q "^Usage: korvane"; then
        fail "$1 --help printed no usage"
    fi
}

# From source: cmake --install into a prefix of our own.
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; exit 1; }
check_files "" "$prefix"
desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || fail "the desktop entry names another icon"
grep -q "^Actions=" "$prefix/share/applications/$id.desktop" || fail "the desktop entry has no actions"
# --no-net: the URLs in the metadata are never fetched.
appstreamcli validate --no-net --explain "$prefix/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
# The metadata together with the desktop entry and the icons it names.
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" || fail "no release $version"
# The installed program carries no search path into the build tree.
if readelf -d "$prefix/bin/korvane" | grep -Eq "RPATH|RUNPATH"; then
    fail "the installed program has a library search path: $(readelf -d "$prefix/bin/korvane" | grep -E 'RPATH|RUNPATH')"
fi
if ldd "$prefix/bin/korvane" | grep -q "not found"; then
    fail "libraries not found: $(ldd "$prefix/bin/korvane" | grep 'not found')"
fi
run_installed "$prefix/bin/korvane"

# The Debian package (scripts/package.sh makes it the same way from a Release build).
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; exit 1; }
deb="$(ls "$work"/package/korvane_"$version"_*.deb 2>/dev/null | head -n1)"
[[ -n "$deb" ]] || { fail "cpack made no korvane_${version}_*.deb"; ls -R "$work/package" >&2; exit 1; }
[[ "$(dpkg-deb -f "$deb" Package)" == korvane ]] || fail "the package is named $(dpkg-deb -f "$deb" Package)"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "the package's version is $(dpkg-deb -f "$deb" Version)"
depends="$(dpkg-deb -f "$deb" Depends)"
recommends="$(dpkg-deb -f "$deb" Recommends)"
echo "Depends: $depends"
echo "Recommends: $recommends"
# What Korvane starts, the X11 platform plugin Qt loads, and the libraries it
# links (found by dpkg-shlibdeps): SQLCipher above all, never plain SQLite.
for package in putty freerdp2-x11 qt6-qpa-plugins libsqlcipher0 libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package"
done
grep -Eq "(^|, )libsqlite3-0( |,|$)" <<<"$depends" && fail "Depends names plain SQLite"
grep -Eq "(^|, )filezilla( |,|$)" <<<"$recommends" || fail "Recommends lacks filezilla"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for file in /usr/bin/korvane /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/$id.svg /usr/share/icons/hicolor/48x48/apps/$id.png \
            /usr/share/doc/korvane/copyright; do
    grep -qx "$file" "$work/contents" || fail "the package lacks $file"
done
# Nothing of the build or of the tests goes into the package.
if grep -Ev '^/usr/(bin/korvane|share/(applications|metainfo|icons|doc)(/.*)?)/?$|^/(usr/?|usr/bin/|usr/share/)?$' \
        "$work/contents" >"$work/extra"; then
    fail "unexpected files in the package: $(tr '\n' ' ' <"$work/extra")"
fi
root="$work/root"
dpkg -x "$deb" "$root"
check_files "$root" /usr
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate (package)"
run_installed "$root/usr/bin/korvane"

rm -rf "$work"
if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installation checks passed"
