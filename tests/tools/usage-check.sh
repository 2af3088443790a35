#!/usr/bin/env bash
# Every command of tools/ refuses a wrong usage alike, one row per case:
# exit code 2, "NAME: what is wrong" as the first line of standard error,
# then the usage; nothing on standard output, nothing built or started (the
# build folder given does not exist and must not appear). --help prints the
# usage to standard output with exit code 0. A command of tools/ (a file
# with a #! line) without a row here fails the check.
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
run() {
  local name="$1"
  shift
  # The soak must not mistake this for a run of its own, nor the test
  # command for a suite to run.
  BUILD_DIR="$work/no-build" JOBS=1 timeout 30 bash "$repo/tools/$name" "$@" >"$work/out" 2>"$work/err"
}

mkdir "$work/folder"
# COMMAND|ARGUMENTS|the problem the first line names
cases=(
  "test|--bogus|unknown argument \"--bogus\""
  "test|-R|-R needs a value"
  "test|-R demo --bogus|unknown argument \"--bogus\""
  "test|-Rdemo|unknown argument \"-Rdemo\""
  "test|--parallel=2|unknown argument \"--parallel=2\""
  "test|-j x|-j takes a whole number above 0, not \"x\""
  "test|--repeat 3|--repeat takes until-fail:N"
  "test|system|unknown argument \"system\""
  "run-tests|--bogus|unknown argument \"--bogus\""
  "build|--bogus|unknown argument \"--bogus\""
  "build|x86_64|unknown argument \"x86_64\""
  "setup-machine|--bogus|unknown argument \"--bogus\""
  "soak|--bogus|unknown argument \"--bogus\""
  "soak|--runs 0|--runs takes a whole number from 1 to 9999, not \"0\""
  "soak|--runs|--runs needs a number"
  "soak|--load x|--load takes a whole number"
  "demo|--uninstall --bogus|unknown argument \"--bogus\""
  "demo|--timeout 0|--timeout takes a whole number of seconds above 0"
  "demo|--timeout -5|--timeout takes a whole number of seconds above 0"
  "demo|--timeout abc|--timeout takes a whole number of seconds above 0"
  "demo|--timeout 100000|more than a day"
  "demo|--timeout|--timeout needs a number of seconds"
  "demo|--screenshot|--screenshot needs a file name"
  "demo|--screenshot --no-build|--screenshot needs a file name"
  # Unwritable for root too: a folder of /proc takes no new file.
  "demo|--screenshot /proc/demo.png|cannot write into /proc"
  "demo|--screenshot $work/folder|is a folder"
  "stage-demo-suite|--bogus|unknown argument \"--bogus\""
  "stage-demo-suite|only-one|takes a BUILD folder and a TARGET folder, not 1"
  "stage-demo-suite|--prefix|--prefix needs a Wine prefix"
  "try-launcher|--bogus|unknown argument \"--bogus\""
  "try-launcher|--no-build extra|unknown argument \"extra\""
  "bench-uninstall|--bogus|unknown argument \"--bogus\""
  "bench-uninstall|--rounds 0|--rounds takes a whole number from 1 to 9999, not \"0\""
  "bench-uninstall|--rounds|--rounds needs a number"
  "bench-startup|--bogus|unknown argument \"--bogus\""
  "bench-startup|--runs 0|--runs takes a whole number from 1 to 9999, not \"0\""
  "bench-startup|--runs|--runs needs a number"
  "wine-run||needs a PROGRAM to run"
  "wine-run|--bogus|unknown argument \"--bogus\""
  "wine-run|$work/missing.exe|no program $work/missing.exe"
  "make-artwork|--bogus|unknown argument \"--bogus\""
  "make-artwork|$work/a $work/b $work/c|takes at most a FOLDER and an ICON file, not 3"
  "make-launcher-icon|--bogus|unknown argument \"--bogus\""
  "make-launcher-icon|$work/a $work/b|takes at most one FILE, not 2"
)
declare -A covered=()
for row in "${cases[@]}"; do
  [[ "$row" == "#"* ]] && continue
  IFS='|' read -r name arguments reason <<<"$row"
  covered[$name]=1
  status=0
  # shellcheck disable=SC2086 # the arguments are words of the row
  run "$name" $arguments || status=$?
  label="tools/$name $arguments"
  [ "$status" -eq 2 ] || fail "$label: exit $status, not 2 ($(head -n 3 "$work/err"))"
  first="$(head -n 1 "$work/err")"
  [[ "$first" == "$name: "*"$reason"* ]] || fail "$label: first line \"$first\", not the problem \"$reason\""
  tail -n +2 "$work/err" | grep -q "tools/$name" || fail "$label: no usage after the problem"
  [ ! -s "$work/out" ] || fail "$label: printed to standard output: $(head -n 3 "$work/out")"
done

for name in "${!covered[@]}"; do
  status=0
  run "$name" --help || status=$?
  [ "$status" -eq 0 ] || fail "tools/$name --help: exit $status"
  head -n 1 "$work/out" | grep -q "tools/$name" || fail "tools/$name --help: the usage does not start standard output"
  [ ! -s "$work/err" ] || fail "tools/$name --help: wrote to standard error: $(head -n 3 "$work/err")"
done
[ ! -e "$work/no-build" ] || fail "a wrong usage or --help made the build folder"
[ ! -e "$work/a" ] && [ ! -e "$work/b" ] || fail "a wrong usage of the artwork tools wrote a file"

for file in "$repo"/tools/*; do
  head -c 2 "$file" | grep -q '^#!' || continue
  name="$(basename "$file")"
  [ -n "${covered[$name]:-}" ] || fail "tools/$name is a command without a row in this check"
done

[ "$failures" -eq 0 ] || exit 1
echo "usage-check: ${#cases[@]} wrong usages of ${#covered[@]} commands named, --help on standard output"
