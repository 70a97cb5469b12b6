#!/usr/bin/env bash
# The private profile is removed, and the test stopped with whatever it started, however a test
# ends early:
#   private-home-check.sh limit        - it outlives the limit it was given;
#   private-home-check.sh interrupt CTEST - CTest runs it and is interrupted as a terminal's
#                                      Ctrl+C does, by a SIGINT to its whole process group.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=${1:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/tessarin-home-check.XXXXXX")
# The test writes its profile, its own pid and the pid of a child that would sleep on after
# it, then sleeps for ten minutes.
test_command=(sh -c 'echo "$HOME" > "$0/home"; echo $$ > "$0/test"; sleep 600 & echo $! > "$0/child"; wait'
  "$work")

# Running: not gone, nor a zombie its new parent has yet to reap.
alive() {
  local state
  state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null || true)
  [ -n "$state" ] && [ "$state" != Z ]
}
# A failed check leaves nothing running either.
finish() {
  local status=$? file
  for file in "$work/test" "$work/child"; do
    [ -s "$file" ] && alive "$(cat "$file")" && kill -KILL "$(cat "$file")" 2>/dev/null
  done
  [ -n "${ctest_pid:-}" ] && kill -KILL -- "-$ctest_pid" 2>/dev/null
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
# Whether the command succeeds within the given seconds, by the clock, as a busy machine makes
# each try slow.
within() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}
gone() { ! alive "$(cat "$work/$1")"; }

case "$mode" in
limit)
  # A limit of 31 s stops the command after 16 s.
  status=0
  TESSARIN_TEST_LIMIT=31 TMPDIR="$work" "$here/private-home.sh" "${test_command[@]}" \
    2> "$work/stderr" || status=$?
  [ "$status" -ne 0 ] || { echo "a stopped test passed" >&2; exit 1; }
  grep -q "stopped after 16 s" "$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
  ;;
interrupt)
  ctest=$2
  # A suite of the one test, with the limit every test gets, so the wrapper runs it as it runs
  # them all.
  mkdir "$work/suite"
  {
    printf 'add_test(interrupted [==[%s]==]' "$here/private-home.sh"
    printf ' [==[%s]==]' "${test_command[@]}"
    printf ')\nset_tests_properties(interrupted PROPERTIES TIMEOUT 300'
    printf ' ENVIRONMENT [==[TESSARIN_TEST_LIMIT=300;TMPDIR=%s]==])\n' "$work"
  } > "$work/suite/CTestTestfile.cmake"
  # CTest leads a process group of its own, as the foreground job of a terminal does (setsid
  # forks when it leads one already: the pid is CTest's own).
  setsid sh -c 'echo $$ > "$0/ctest"; exec "$@"' "$work" \
    "$ctest" --test-dir "$work/suite" --output-on-failure > "$work/ctest.log" 2>&1 &
  within 60 test -s "$work/child" || { echo "the test did not start" >&2; cat "$work/ctest.log" >&2; exit 1; }
  ctest_pid=$(cat "$work/ctest")
  kill -INT -- "-$ctest_pid"
  within 30 gone test || { echo "the test runs on after the interrupt" >&2; exit 1; }
  within 30 gone ctest || { echo "CTest runs on after the interrupt" >&2; exit 1; }
  ctest_pid=""
  grep -q "stopped on SIGINT" "$work/ctest.log" || { cat "$work/ctest.log" >&2; exit 1; }
  ;;
*)
  echo "usage: private-home-check.sh limit | interrupt CTEST" >&2
  exit 2
  ;;
esac

home=$(cat "$work/home")
within 10 test ! -e "$home" || { echo "the profile $home is left behind" >&2; exit 1; }
within 10 gone test || { echo "the test runs on" >&2; exit 1; }
within 10 gone child || { echo "a program the test started runs on" >&2; exit 1; }
echo "profile removed, test and its child stopped"
