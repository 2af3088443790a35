#!/usr/bin/env bash
# Every command of tools/ refuses a wrong usage alike, one row per case:
# exit code 2, "NAME: what is wrong" as the first line of standard error,
# then the usage, exactly as --help prints it; nothing on standard output,
# nothing built or started (the build folder given does not exist and must
# not appear). --help prints the usage to standard output with exit code 0
# and nothing on standard error: the header comment from its synopsis line
# to the header's end, or to the line its end marker names (USAGE_END),
# none of the code after it, under every awk this machine has (mawk and
# gawk read an awk -v value's backslashes apart). A command of tools/ (a
# file with a #! line) without a row here fails the check.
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
# run NAME [VARIABLE=VALUE...] -- ARGUMENT...
run() {
  local name="$1" settings=()
  shift
  while [ "$1" != -- ]; do
    settings+=("$1")
    shift
  done
  shift
  # The soak must not mistake this for a run of its own, nor the test
  # command for a suite to run.
  env BUILD_DIR="$work/no-build" JOBS=1 "${settings[@]}" timeout 30 bash "$repo/tools/$name" "$@" \
    >"$work/out" 2>"$work/err"
}

mkdir "$work/folder"
# COMMAND|ARGUMENTS|the problem the first line names[|VARIABLE=VALUE...]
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
  # The build's and the tests' parallel jobs, from the environment, checked
  # before anything runs (ctest took TEST_JOBS=x as it came).
  "test||TEST_JOBS takes a whole number from 1 to 9999, not \"x\"|TEST_JOBS=x"
  "test|-R tools|TEST_JOBS takes a whole number from 1 to 9999, not \"0\"|TEST_JOBS=0"
  "test||TEST_JOBS takes a whole number from 1 to 9999, not \"10000\"|TEST_JOBS=10000"
  "test||JOBS takes a whole number from 1 to 9999, not \"-3\"|JOBS=-3"
  "build||JOBS takes a whole number from 1 to 9999, not \"2x\"|JOBS=2x"
  "demo|--uninstall|JOBS takes a whole number from 1 to 9999, not \"x\"|JOBS=x"
)
# Where a usage stops inside its header (USAGE_END): a text of its last line.
declare -A usage_ends=(
  [demo]="BUILD_DIR and JOBS (the build's parallel jobs) as for the test command."
  [soak]="is kept in BUILD/soak/run-N.log."
  [stage-demo-suite]="program staged into the prefix (TARGET unused)"
  [wine-run]="own. Ends with the program's exit code."
)
declare -A covered=()
for row in "${cases[@]}"; do
  [[ "$row" == "#"* ]] && continue
  IFS='|' read -r name _ <<<"$row"
  covered[$name]=1
done

# slurp VARIABLE FILE: the file's lines, joined by newlines (no process
# started: the check runs many rows on busy machines).
slurp() {
  local lines IFS=$'\n'
  mapfile -t lines <"$2"
  printf -v "$1" '%s' "${lines[*]}"
}

# --help of every command, under each awk there is. The header comment from
# the synopsis line to the header's end is the most a usage may show; what
# --help prints is what each wrong usage must repeat.
awks=()
for candidate in mawk gawk; do
  command -v "$candidate" >/dev/null || continue
  mkdir -p "$work/awk-$candidate"
  ln -s "$(command -v "$candidate")" "$work/awk-$candidate/awk"
  awks+=("$candidate")
done
[ ${#awks[@]} -gt 0 ] || fail "neither mawk nor gawk is installed"
declare -A usages=()
for name in "${!covered[@]}"; do
  file="$repo/tools/$name"
  mapfile -t header < <(sed -n '/^#   \(bash \)\{0,1\}tools\//,/^[^#]/{/^#/{s/^# \{0,1\}//;p;}}' "$file")
  marked=0
  grep -q '^USAGE_END=' "$file" && marked=1
  [ "$marked" -eq 0 ] || [ -n "${usage_ends[$name]:-}" ] || fail "tools/$name has an end marker but no row of usage_ends here"
  for awk_name in "${awks[@]}"; do
    label="tools/$name --help (awk: $awk_name)"
    status=0
    PATH="$work/awk-$awk_name:$PATH" run "$name" -- --help || status=$?
    [ "$status" -eq 0 ] || fail "$label: exit $status"
    slurp errors "$work/err"
    [ -z "$errors" ] || fail "$label: wrote to standard error: ${errors:0:300}"
    mapfile -t printed <"$work/out"
    count=${#printed[@]}
    [[ "${printed[0]:-}" == *"tools/$name"* ]] || fail "$label: the usage does not start standard output"
    IFS=$'\n'
    text="${printed[*]}"
    expected="${header[*]:0:$count}"
    unset IFS
    [ "$text" = "$expected" ] && [ "$count" -le "${#header[@]}" ] ||
      fail "$label: printed what is not its header comment from the synopsis on: ${text:0:300}"
    last="${printed[count - 1]:-}"
    if [ -n "${usage_ends[$name]:-}" ]; then
      [[ "$last" == *"${usage_ends[$name]}"* ]] ||
        fail "$label: ends with \"$last\", not at its end marker's line \"${usage_ends[$name]}\""
    else
      [ "$count" -eq "${#header[@]}" ] || fail "$label: stops after $count lines, before its header ends"
    fi
    # What the usage points at must be in it.
    [[ "${text,,}" != *"see below"* ]] || fail "$label: says \"see below\" with nothing below"
    if [ -z "${usages[$name]+set}" ]; then
      usages[$name]="$text"
    elif [ "$text" != "${usages[$name]}" ]; then
      fail "$label: differs from the usage under ${awks[0]}"
    fi
  done
done

for row in "${cases[@]}"; do
  [[ "$row" == "#"* ]] && continue
  IFS='|' read -r name arguments reason settings <<<"$row"
  read -ra variables <<<"$settings"
  status=0
  # shellcheck disable=SC2086 # the arguments are words of the row
  run "$name" "${variables[@]}" -- $arguments || status=$?
  label="${settings:+$settings }tools/$name $arguments"
  mapfile -t errors <"$work/err"
  [ "$status" -eq 2 ] || fail "$label: exit $status, not 2 (${errors[*]:0:3})"
  first="${errors[0]:-}"
  [[ "$first" == "$name: "*"$reason"* ]] || fail "$label: first line \"$first\", not the problem \"$reason\""
  IFS=$'\n'
  rest="${errors[*]:1}"
  unset IFS
  [ "$rest" = "${usages[$name]:-}" ] || fail "$label: the problem is not followed by the usage --help prints"
  [ ! -s "$work/out" ] || fail "$label: printed to standard output: $(head -n 3 "$work/out")"
done
[ ! -e "$work/no-build" ] || fail "a wrong usage or --help made the build folder"
[ ! -e "$work/a" ] && [ ! -e "$work/b" ] || fail "a wrong usage of the artwork tools wrote a file"

for file in "$repo"/tools/*; do
  head -c 2 "$file" | grep -q '^#!' || continue
  name="$(basename "$file")"
  [ -n "${covered[$name]:-}" ] || fail "tools/$name is a command without a row in this check"
done

[ "$failures" -eq 0 ] || exit 1
echo "usage-check: ${#cases[@]} wrong usages of ${#covered[@]} commands named, --help on standard output (awk: ${awks[*]})"
