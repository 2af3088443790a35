#!/usr/bin/env bash
# widget_bench where no window can be made: it says that it needs a display
# and ends with its own code, 4, before anything is timed, instead of
# dying in the C++ runtime's terminate. One row per way of having no
# display; the test command's Wine session stays as it is for the others.
#   no-display-check.sh WINE_RUN WIDGET_BENCH
set -euo pipefail
wine_run="$1"
bench="$2"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# the display the program gets|what it is
rows=(
  "|DISPLAY unset"
  ":9999|DISPLAY naming no X server"
)
for row in "${rows[@]}"; do
  IFS='|' read -r display what <<<"$row"
  status=0
  if [ -z "$display" ]; then
    env -u DISPLAY timeout 60 "$wine_run" "$bench" >"$out" 2>&1 || status=$?
  else
    DISPLAY="$display" timeout 60 "$wine_run" "$bench" >"$out" 2>&1 || status=$?
  fi
  [ "$status" -eq 4 ] || fail "$what: exit $status, not 4: $(tail -n 3 "$out")"
  grep -q '^widget_bench: no window can be made: it needs a display' "$out" ||
    fail "$what: does not say that it needs a display: $(tail -n 3 "$out")"
  ! grep -q 'terminate called\|ms per draw' "$out" || fail "$what: timed or died: $(tail -n 3 "$out")"
done
echo "no-display-check: widget_bench ends with 4 and says why, for ${#rows[@]} ways of having no display"
