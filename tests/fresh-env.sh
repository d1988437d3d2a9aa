#!/usr/bin/env bash
# Runs one test with its own empty runtime and configuration folders, removed afterwards: no
# test meets the per-user lock and socket of a Baxwin running on the machine, another test's, or
# the user's own settings.
#   fresh-env.sh TEST [ARGS...]
set -u
base="$(mktemp -d)"
trap 'rm -rf "$base"' EXIT
mkdir -m 0700 "$base/runtime" "$base/config"
export XDG_RUNTIME_DIR="$base/runtime"
export XDG_CONFIG_HOME="$base/config"
status=0
"$@" || status=$?
exit "$status"
