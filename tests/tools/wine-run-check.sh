#!/usr/bin/env bash
# tools/wine-run by hand, as the README runs the benchmarks: a program
# without a display, then at once a windowed one on an xvfb-run display,
# each in the build's prefix (here a copy) and outside any session of the
# test command. The second must get a window: the first run's wineserver
# and desktop, bound to no display, must have ended with it.
#   wine-run-check.sh REPOSITORY BIN
set -euo pipefail
repo="$1"
bin="$2"
template="${WINEPREFIX:?run through tools/test, which prepares the prefix}"
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix"
cleanup() {
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=tools/wine-env
source "$repo/tools/wine-env"
# The other tests use the template meanwhile.
wine_env_copy_prefix "$template" "$WINEPREFIX" || exit 1
unset KORVANE_WINE_SESSION DISPLAY

status=0
timeout 60 "$repo/tools/wine-run" "$bin/graphics_bench.exe" >"$work/first.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: graphics_bench ended with $status: $(tail -n 3 "$work/first.out")" >&2; exit 1; }
status=0
timeout 60 xvfb-run -a "$repo/tools/wine-run" "$bin/widget_bench.exe" >"$work/second.out" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: widget_bench right after it ended with $status: $(tail -n 3 "$work/second.out")" >&2
  exit 1
fi
grep -q '^verdict: full repaint' "$work/second.out" || { echo "FAIL: widget_bench printed no verdict" >&2; exit 1; }
echo "wine-run-check: a windowed run right after a run without a display got its window"
