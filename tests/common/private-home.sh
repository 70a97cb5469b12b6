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
"$@"
