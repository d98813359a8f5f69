#!/usr/bin/env bash
# Runs a command with a fresh Wine prefix of its own, removed afterwards; exits with its status.
# The Wine programs of one prefix share its desktop and clipboard, which live on the X display of
# the first of them and die with it: a program on a desktop session of its own needs a prefix of
# its own.
set -euo pipefail
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
wineboot --init </dev/null >/dev/null 2>&1
status=0
"$@" || status=$?
exit $status
