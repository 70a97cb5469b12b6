#!/usr/bin/env bash
# Builds Tessarin and runs the whole test suite. Exits non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
# A test that fails is run once more before the run fails: the X11 tests share one machine
# with the rest of the suite, and a window manager starved of time has been seen to misplace a
# window once in many runs. A test that fails twice fails the run.
ctest --output-on-failure --parallel "$(nproc)" --repeat until-pass:2 "$@"
