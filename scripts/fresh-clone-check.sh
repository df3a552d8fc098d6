#!/usr/bin/env bash
# The README's quick start on a fresh clone: `./vdesk tree` in a clone that
# has never been built must build what the client needs, run, exit 0 and show
# the file system's root "/". HOME and the XDG folders point into a temporary
# folder, so the run never sees a real home directory.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/vona-fresh-clone.XXXXXX")"
trap 'rm -rf "$work"' EXIT

git clone --quiet "$root" "$work/clone"
mkdir -p "$work/home/.config" "$work/home/.local/share" "$work/home/.cache"
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
unset VONA_REGISTRY

status=0
(cd "$work/clone" && ./vdesk tree) >"$work/out" 2>"$work/err" || status=$?
if [ "$status" -ne 0 ]; then
  echo "fresh clone: ./vdesk tree exited $status" >&2
  tail -n 20 "$work/err" >&2
  exit 1
fi
# The root's line: its title "/" first, then its URL.
if ! grep -q '^/  file:///$' "$work/out"; then
  echo "fresh clone: ./vdesk tree did not show \"/\"; it printed:" >&2
  cat "$work/out" >&2
  exit 1
fi
echo "fresh clone: ./vdesk tree built the client and showed \"/\""
