#!/usr/bin/env bash
# Builds Korvane (Release, without tests) and makes the Debian package
# build/release/korvane_<version>_<arch>.deb from it (CPack; its Depends come
# from the libraries the program links, through dpkg-shlibdeps, and from what
# it starts: PuTTY, FreeRDP's X11 client). Prints the package's path.
# Install it with: sudo apt install ./build/release/korvane_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build/release" --parallel "${KORVANE_BUILD_JOBS:-2}"
cd "$root/build/release"
rm -f korvane_*.deb
cpack -G DEB >/dev/null
ls "$PWD"/korvane_*.deb
