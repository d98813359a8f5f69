#!/usr/bin/env bash
# Runs a command with a fresh Wine prefix of its own, removed afterwards; exits with its status.
# The Wine programs of one prefix share its desktop and clipboard, which live on the X display of
# the first of them and die with it: a program on a desktop session of its own needs a prefix of
# its own.
set -euo pipefail
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine finds a prefix's server by the folder's device and inode, which the next fresh folder may
# be given again: the server must be gone before its folder is.
trap 'wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; rm -rf "$scratch"' EXIT
"$(dirname "$0")/ready-prefix.sh"
status=0
"$@" || status=$?
exit $status
