#!/usr/bin/env bash
# The long run of the crash-safety test: 1,000 kills (CI runs a shorter one).
# usage: tests/crash/run-full.sh [build-folder] [test function...]   (default build/test, all)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/test}"
shift || true
KORVANE_CRASH_ITERATIONS=1000 QTEST_FUNCTION_TIMEOUT=3600000 exec "$root/tests/harness/isolated-run.sh" -- "$build/tests/crash/tst_crashSafety" "$@"
