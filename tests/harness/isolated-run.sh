#!/usr/bin/env bash
# Runs one test program in a sandbox of its own:
#   - a fresh temporary folder, removed afterwards (kept with KORVANE_KEEP_TEST_DIR=1)
#   - HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR and TMPDIR inside it
#   - with --display xvfb: its own Xvfb server on a free display (and openbox as the
#     window manager when KORVANE_TEST_WM=openbox, metacity when =metacity), stopped by PID when the test ends
# The test sees KORVANE_TEST_DIR (the sandbox) and KORVANE_TEST_TMP (a scratch folder).
#
# With --as-user USER a test started as root runs as that user instead, so
# file-permission cases (read-only files) behave as they do for real users; it
# exits 77 (skipped) when that user cannot run the program.
#
# usage: isolated-run.sh [--display none|xvfb] [--as-user USER] -- program [args...]
set -uo pipefail

display_mode=none
as_user=
while (($#)); do
    case "$1" in
        --display) display_mode="$2"; shift 2 ;;
        --as-user) as_user="$2"; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done
if (($# == 0)); then
    echo "usage: $0 [--display none|xvfb] -- program [args...]" >&2
    exit 2
fi

sandbox="$(mktemp -d "${TMPDIR:-/tmp}/korvane-test.XXXXXX")"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    if [[ "${KORVANE_KEEP_TEST_DIR:-0}" != 1 ]]; then
        rm -rf "$sandbox"
    else
        echo "test sandbox kept: $sandbox" >&2
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$sandbox"/{home,config,data,cache,runtime,tmp}
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home"
export XDG_CONFIG_HOME="$sandbox/config"
export XDG_DATA_HOME="$sandbox/data"
export XDG_CACHE_HOME="$sandbox/cache"
export XDG_RUNTIME_DIR="$sandbox/runtime"
export TMPDIR="$sandbox/tmp"
export KORVANE_TEST_DIR="$sandbox"
export KORVANE_TEST_TMP="$sandbox/tmp"

if [[ "$display_mode" == xvfb ]]; then
    command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }
    # -displayfd lets the server pick a free display and tell us which one.
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset \
        3>"$sandbox/display" 2>"$sandbox/xvfb.log" &
    pids+=($!)
    for _ in $(seq 1 200); do
        [[ -s "$sandbox/display" ]] && break
        sleep 0.05
    done
    if [[ ! -s "$sandbox/display" ]]; then
        echo "Xvfb did not start:" >&2
        cat "$sandbox/xvfb.log" >&2
        exit 1
    fi
    export DISPLAY=":$(head -n1 "$sandbox/display")"
    unset WAYLAND_DISPLAY
    case "${KORVANE_TEST_WM:-}" in
        openbox)
            openbox --sm-disable >"$sandbox/wm.log" 2>&1 &
            pids+=($!) ;;
        metacity)
            # A compositing window manager, which hands the focus around differently.
            metacity --replace --sm-disable >"$sandbox/wm.log" 2>&1 &
            pids+=($!) ;;
    esac
    if [[ -n "${KORVANE_TEST_WM:-}" && "${KORVANE_TEST_WM}" != none ]]; then
        # Wait until the manager has taken the screen.
        for _ in $(seq 1 100); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
            sleep 0.05
        done
    fi
else
    unset DISPLAY WAYLAND_DISPLAY
fi

# No test reaches the developer's desktop session (its keyring): a test that
# wants a Secret Service starts a D-Bus session of its own.
unset DBUS_SESSION_BUS_ADDRESS

if [[ -n "$as_user" && $(id -u) -eq 0 ]]; then
    uid="$(id -u "$as_user" 2>/dev/null)" || { echo "no user $as_user: skipped" >&2; exit 77; }
    gid="$(id -g "$as_user")"
    chown -R "$uid:$gid" "$sandbox"
    chmod 711 "$sandbox"
    run_as=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)
    if ! "${run_as[@]}" test -x "$1"; then
        echo "$as_user cannot run $1 (build folder not readable): skipped" >&2
        exit 77
    fi
    "${run_as[@]}" "$@"
    exit $?
fi

"$@"
exit $?
