#!/usr/bin/env bash
# The private profile is removed even when its test outlives the limit it was given: the
# wrapper stops the test first, with whatever the test started.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tessarin-home-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
# A limit of 31 s stops the command after 16 s: it would sleep for ten minutes, and a child it
# started would sleep on after it.
TESSARIN_TEST_LIMIT=31 TMPDIR="$work" "$here/private-home.sh" \
  sh -c 'echo "$HOME" > "$0/home"; sleep 600 & echo $! > "$0/child"; wait' "$work" \
  2> "$work/stderr" || status=$?
[ "$status" -ne 0 ] || { echo "a stopped test passed" >&2; exit 1; }
grep -q "stopped after 16 s" "$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
home=$(cat "$work/home")
[ -n "$home" ] && [ ! -e "$home" ] || { echo "the profile $home is left behind" >&2; exit 1; }
# Stopped: gone, or a zombie its new parent has yet to reap, within a few seconds.
child=$(cat "$work/child")
alive() {
  local state
  state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$child/status" 2>/dev/null || true)
  [ -n "$state" ] && [ "$state" != Z ]
}
for _ in $(seq 50); do alive || break; sleep 0.1; done
if alive; then
  echo "a program the test started runs on" >&2
  kill "$child"
  exit 1
fi
echo "profile removed, test and its child stopped"
