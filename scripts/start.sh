#!/usr/bin/env bash
# Builds Tessarin and starts it (it lives in the system tray).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/tessarin "$@"
