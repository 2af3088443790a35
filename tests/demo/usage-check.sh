#!/usr/bin/env bash
# The demo's wrong usages, one row per case: exit code 2, the problem named
# on the first line of standard error, nothing built or started (the build
# folder given does not exist, so any step past the checks would fail with
# another text). --help prints the usage to standard output with exit 0.
#   usage-check.sh REPOSITORY
set -euo pipefail
repo="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
demo() { BUILD_DIR="$work/no-build" timeout 30 bash "$repo/tools/demo" "$@" >"$work/out" 2>"$work/err"; }

mkdir "$work/folder"
# Unwritable for root too: a folder of /proc takes no new file.
cases=(
  "--timeout 0|--timeout takes a whole number of seconds above 0"
  "--timeout -5|--timeout takes a whole number of seconds above 0"
  "--timeout abc|--timeout takes a whole number of seconds above 0"
  "--timeout 100000|more than a day"
  "--timeout|--timeout needs a number of seconds"
  "--screenshot|--screenshot needs a file name"
  "--screenshot --no-build|--screenshot needs a file name"
  "--screenshot /proc/demo.png|cannot write into /proc"
  "--screenshot $work/folder|is a folder"
  "--uninstall --bogus|unknown argument \"--bogus\""
)
for row in "${cases[@]}"; do
  IFS='|' read -r arguments reason <<<"$row"
  status=0
  # shellcheck disable=SC2086 # the arguments are words of the row
  demo $arguments || status=$?
  [ "$status" -eq 2 ] || fail "$arguments: exit $status, not 2 ($(head -n 3 "$work/err"))"
  first="$(head -n 1 "$work/err")"
  [[ "$first" == "demo: "*"$reason"* ]] || fail "$arguments: first line \"$first\", not the problem \"$reason\""
  grep -q 'bash tools/demo \[--uninstall\]' "$work/err" || fail "$arguments: no usage after the problem"
  [ ! -s "$work/out" ] || fail "$arguments: printed to standard output: $(cat "$work/out")"
done
[ ! -e "$work/no-build" ] || fail "a wrong usage made the build folder"

status=0
demo --help || status=$?
[ "$status" -eq 0 ] || fail "--help: exit $status"
grep -q 'bash tools/demo \[--uninstall\]' "$work/out" || fail "--help: no usage on standard output"
[ ! -s "$work/err" ] || fail "--help: wrote to standard error: $(cat "$work/err")"

[ "$failures" -eq 0 ] || exit 1
echo "usage-check: ${#cases[@]} wrong usages named, --help on standard output"
