#!/usr/bin/env bash
# The demo's window probe, one row per case: it finds a painted main window
# (in a folder whose name holds a blank), closes it, says why when there is
# none, and refuses to start Setup.exe without an argument.
#   probe-check.sh BIN   (the x86_64 build's bin folder; run under the test
#                         command's prefix and display)
set -euo pipefail
bin="$(cd "$1" && pwd)"
work="$bin/../probe-check"
rm -rf "$work"
mkdir -p "$work/with blank" "$work/ends" "$work/stays" "$work/guard"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

win() { printf 'Z:%s' "${1//\//\\}"; }
probe() { timeout 60 wine "$(win "$bin/WindowProbe.exe")" "$@" </dev/null >"$work/out" 2>"$work/err"; }

cp "$bin/PlainWindow.exe" "$work/with blank/"
cp "$bin/doubles/ZentraSetup.exe" "$work/ends/"
printf '[Behaviour]\r\nExitCode=3\r\n' >"$work/ends/ZentraSetup.ini"
cp "$bin/doubles/ZentraSetup.exe" "$work/stays/"
printf '[Behaviour]\r\nRunMs=20000\r\n' >"$work/stays/ZentraSetup.ini"
# A harmless program under the name: the guard must stop it before it runs.
cp "$bin/PlainWindow.exe" "$work/guard/Setup.exe"

# A shown window: its handle and place, then closed, its program ended.
status=0
probe start 30000 "$(win "$work/with blank/PlainWindow.exe")" || status=$?
if [ "$status" -ne 0 ]; then
  fail "no window from PlainWindow.exe ($status): $(cat "$work/err")"
elif ! grep -Eq '^window 0x[0-9a-f]+ at -?[0-9]+,-?[0-9]+ 745x545 after [0-9]+ ms' "$work/out"; then
  fail "unexpected report: $(cat "$work/out")"
else
  read -r _ handle _ <"$work/out"
  probe close 10000 "$handle" || fail "close of $handle failed: $(cat "$work/err")"
  probe close 10000 "$handle" && fail "a closed window was closed again"
  grep -q 'is no window' "$work/err" || fail "closing a gone window: $(cat "$work/err")"
fi

# The failures, each with its reason and exit code.
cases=(
  "1|start 30000 $(win "$work/ends/ZentraSetup.exe")|ended with code 3 before it showed its window"
  "1|start 300 $(win "$work/stays/ZentraSetup.exe") /x|no main window within 300 ms"
  "2|start 30000 $(win "$work/guard/Setup.exe")|refusing to start Setup.exe without an argument"
  "1|start 30000 $(win "$work/missing.exe")|cannot start"
  "1|close 1000 0x0|is no window"
)
for row in "${cases[@]}"; do
  IFS='|' read -r want arguments reason <<<"$row"
  status=0
  # shellcheck disable=SC2086 # the arguments are words of the row
  probe $arguments || status=$?
  [ "$status" -eq "$want" ] || fail "$arguments: exit $status, not $want ($(cat "$work/err"))"
  grep -qF "$reason" "$work/err" || fail "$arguments: no \"$reason\" in: $(cat "$work/err")"
done

[ "$failures" -eq 0 ] || exit 1
echo "probe-check: every case holds"
