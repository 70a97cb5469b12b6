#!/usr/bin/env bash
# Builds Tessarin and runs the whole test suite. Exits non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
# No test is run again: a test that fails once fails the run, so a fault that shows only now
# and then is seen rather than passed over.
ctest --output-on-failure --parallel "$(nproc)" "$@"
