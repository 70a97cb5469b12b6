#!/usr/bin/env bash
# Runs one test command in a profile of its own: HOME, the XDG folders (config, data, cache,
# state, runtime) and the temporary folder all point into one new folder, removed when the
# command ends. So no test reads or writes the profile of whoever runs the suite (the store,
# the defaults, the autostart entry, a window manager's log), and nothing a test or a program
# it starts writes is left behind, whichever path it picked.
set -euo pipefail
home=$(mktemp -d "${TMPDIR:-/tmp}/tessarin-test.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/state" "$home/run" "$home/tmp"
# The runtime folder is the owner's alone, as the XDG rules ask (Qt warns otherwise).
chmod 700 "$home/run"
export HOME="$home"
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp"
# CTest kills a test that outlives its limit outright, and a wrapper killed so removes nothing.
# Given the limit (TESSARIN_TEST_LIMIT, seconds), the command is stopped here a little before
# it, the programs it started with it, and the profile goes as after any other end.
limit=${TESSARIN_TEST_LIMIT:-}
if [[ "$limit" =~ ^[0-9]+$ ]] && [ "$limit" -gt 30 ]; then
  # timeout puts the command in a process group of its own, so that the limit reaches what
  # the command started; a terminal's Ctrl+C reaches only the terminal's group, CTest and this
  # wrapper. So an interrupt, a hangup or a termination is handed to timeout, which stops the
  # group as at the limit (TERM, which background jobs do not ignore as they do INT, and KILL
  # 5 s later), and the profile goes once it has. The command runs in the background, as bash
  # runs a trap only once a foreground command has ended; its input stays the wrapper's.
  # The traps are set before the command starts: a signal in between would end this wrapper
  # and leave the command running in its own group.
  command_pid=""
  stopped=""
  stop() {
    stopped=$1
    [ -z "$command_pid" ] || kill -TERM "$command_pid" 2>/dev/null || true
  }
  trap 'stop INT' INT
  trap 'stop HUP' HUP
  trap 'stop TERM' TERM
  timeout --kill-after=5 "$((limit - 15))" "$@" <&0 &
  command_pid=$!
  # Stopped while it was being started: it has not been told yet.
  [ -z "$stopped" ] || kill -TERM "$command_pid" 2>/dev/null || true
  # wait returns early when a trapped signal arrives: wait again until timeout has ended.
  while kill -0 "$command_pid" 2>/dev/null; do wait "$command_pid" || true; done
  status=0
  wait "$command_pid" || status=$?
  if [ -n "$stopped" ]; then
    echo "private-home.sh: stopped on SIG$stopped" >&2
    exit "$((128 + $(kill -l "$stopped")))"
  fi
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "private-home.sh: stopped after $((limit - 15)) s, near the test's limit of $limit s" >&2
  fi
  exit "$status"
fi
"$@"
