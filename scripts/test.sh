#!/usr/bin/env bash
# Installs what is missing, builds the test configuration and runs the whole
# suite headless (every GUI test starts its own Xvfb). Extra arguments go to ctest,
# e.g. scripts/test.sh -L unit
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
cmake --preset test -S "$root" >/dev/null
cmake --build "$root/build/test" --parallel
cd "$root/build/test"
exec ctest --output-on-failure --parallel 2 "$@"
