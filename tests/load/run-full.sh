#!/usr/bin/env bash
# The full load run: ten rounds of 30 embedded PuTTY sessions (needs root for the test sshd).
# usage: tests/load/run-full.sh [build-folder]   (default build/test)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/test}"
KORVANE_LOAD_ROUNDS=10 QTEST_FUNCTION_TIMEOUT=3600000 exec "$root/tests/harness/isolated-run.sh" --display xvfb -- "$build/tests/load/tst_load"
