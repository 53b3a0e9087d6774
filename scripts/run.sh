#!/usr/bin/env bash
# Installs what is missing, builds Korvane (Release) and starts it.
# Extra arguments go to Korvane, e.g. scripts/run.sh /service Lab
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build/release" --parallel
exec "$root/build/release/app/korvane" "$@"
