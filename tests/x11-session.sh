#!/usr/bin/env bash
# Runs one test binary on its own Xvfb display with openbox as window manager, so tests
# that capture windows or grab keys see a real X server with EWMH. Never falls back to
# "no display": if the server or the window manager cannot start the test fails.
set -euo pipefail
test_bin="$1"; shift
logs=$(mktemp -d)
xvfb_pid=""
wm_pid=""
probe_pid=""

stop_session() {
  local pid
  for pid in "$probe_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  for pid in "$probe_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
  done
  probe_pid=""; wm_pid=""; xvfb_pid=""
  return 0
}

print_logs() {
  local f
  for f in "$logs"/*.log; do
    [ -s "$f" ] || continue
    echo "--- $(basename "$f") ---" >&2
    cat "$f" >&2
  done
}

# The test's own status is the script's status: the window manager or the server having
# already gone away must not turn a pass into a failure. A failing test shows what the
# server and the window manager said, since a window manager that died explains most
# "never managed" failures.
cleanup() {
  local status=$?
  set +e
  stop_session
  [ "$status" -ne 0 ] && print_logs
  rm -rf "$logs"
  exit "$status"
}
trap cleanup EXIT

managed_clients() {
  xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -c '0x' || true
}

# Starts Xvfb and openbox and returns once openbox manages windows on that display.
start_session() {
  local fifo number
  # -displayfd lets Xvfb pick a free display itself, so parallel test runs never collide.
  # -noreset: by default the server resets whenever its last client leaves, and the
  # readiness checks below are such clients; openbox connecting during a reset is refused
  # ("Failed to open the display").
  fifo=$(mktemp -u); mkfifo "$fifo"
  # A test may ask for another screen size (TESSARIN_X11_SCREEN) and more server options
  # (TESSARIN_X11_SERVER_ARGS, such as -extension RANDR for a server without it).
  # shellcheck disable=SC2086
  Xvfb -displayfd 3 -noreset -screen 0 "${TESSARIN_X11_SCREEN:-1280x800x24}" -nolisten tcp \
    +extension XFIXES +extension Composite ${TESSARIN_X11_SERVER_ARGS:-} \
    3>"$fifo" >>"$logs/xvfb.log" 2>&1 &
  xvfb_pid=$!
  if ! read -r -t 20 number <"$fifo"; then
    rm -f "$fifo"; echo "Xvfb did not start" >>"$logs/harness.log"; return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$number"
  for _ in $(seq 1 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not answer on $DISPLAY" >>"$logs/harness.log"; return 1; }

  openbox --sm-disable >>"$logs/openbox.log" 2>&1 &
  wm_pid=$!
  # openbox writes its pid on the root window: that pid being ours proves our openbox has
  # taken this display, not that some other server answers on the same number.
  local ready=""
  for _ in $(seq 1 600); do
    kill -0 "$wm_pid" 2>/dev/null || break
    if xprop -root _OPENBOX_PID 2>/dev/null | grep -qw "$wm_pid"; then ready=1; break; fi
    sleep 0.05
  done
  [ -n "$ready" ] || { echo "openbox did not take $DISPLAY" >>"$logs/harness.log"; return 1; }

  # openbox announces itself before its event loop runs, and a map request that arrives in
  # between waits in its queue until some later event wakes it. Map a probe client and
  # nudge openbox with a root property change until it manages the probe, so the test's
  # first window finds a window manager that is listening.
  xlogo -geometry 8x8+0+0 >/dev/null 2>&1 &
  probe_pid=$!
  ready=""
  for i in $(seq 1 600); do
    kill -0 "$wm_pid" 2>/dev/null || break
    [ "$(managed_clients)" -gt 0 ] && { ready=1; break; }
    xprop -root -f _TESSARIN_HARNESS_NUDGE 32c -set _TESSARIN_HARNESS_NUDGE "$i" 2>/dev/null || true
    sleep 0.05
  done
  kill "$probe_pid" 2>/dev/null || true
  wait "$probe_pid" 2>/dev/null || true
  probe_pid=""
  [ -n "$ready" ] || { echo "openbox on $DISPLAY managed no window" >>"$logs/harness.log"; return 1; }
  for _ in $(seq 1 200); do [ "$(managed_clients)" -eq 0 ] && break; sleep 0.05; done
  xprop -root -remove _TESSARIN_HARNESS_NUDGE 2>/dev/null || true
  return 0
}

started=""
for attempt in 1 2 3; do
  if start_session; then started=1; break; fi
  echo "session attempt $attempt failed; starting over" >>"$logs/harness.log"
  stop_session
done
[ -n "$started" ] || { echo "no X session with a window manager could be started" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb
set +e
"$test_bin" "$@"
status=$?
set -e
# A window manager that went away during the test explains its failures.
kill -0 "$wm_pid" 2>/dev/null || echo "openbox exited during the test" >>"$logs/harness.log"
exit "$status"
