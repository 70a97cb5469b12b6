#!/usr/bin/env bash
# Runs one test binary on its own Xvfb display with openbox as window manager, so tests
# that capture windows or grab keys see a real X server with EWMH. Never falls back to
# "no display": if the server cannot start the test fails.
set -euo pipefail
test_bin="$1"; shift
# -displayfd lets Xvfb pick a free display itself, so parallel test runs never collide.
fifo=$(mktemp -u); mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp +extension XFIXES +extension Composite \
  3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 number <"$fifo" || { echo "Xvfb did not start" >&2; rm -f "$fifo"; exit 1; }
rm -f "$fifo"
display=":$number"
wm_pid=""
# The test's own status is the script's status: the window manager or the server having
# already gone away must not turn a pass into a failure.
cleanup() {
  local status=$?
  set +e
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  exit "$status"
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $display" >&2; exit 1; }
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 1 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done
# openbox publishes its check window a moment before it manages new windows; a window mapped
# in that gap would stay unmanaged (no frame, no EWMH state).
sleep 0.3
export QT_QPA_PLATFORM=xcb
"$test_bin" "$@"
