#!/usr/bin/env bash
# Draws the PNG sizes of Korvane's icon from korvane.svg (Debian: librsvg2-bin).
# The PNGs are committed; run this after changing the SVG.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for size in 16 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --output "$here/korvane-$size.png" "$here/korvane.svg"
done
