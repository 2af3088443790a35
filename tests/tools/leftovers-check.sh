#!/usr/bin/env bash
# tools/wine-env's scan for processes left by a run (wine_env_leftovers),
# run many times over prefixes where nothing runs but one stray process of
# ours: every scan must name that stray, and nothing else. The scan runs in
# a shell started with the prefix and the run's mark in its environment, so
# that its own commands (the grep, the shell's subshells) carry them too, as
# the test command's grep does (it exports both). A scan that counted its
# own named a process that was gone a moment later in many of its scans,
# and the test command then ended the prefix's Wine and waited for it.
#   leftovers-check.sh REPOSITORY
set -euo pipefail
repo="$1"
work="$(mktemp -d)"
stray=""
end_stray() {
  [ -n "$stray" ] || return 0
  kill "$stray" 2>/dev/null || true
  wait "$stray" 2>/dev/null || true
  stray=""
}
trap 'end_stray; rm -rf "$work"' EXIT

build="$work/build"
copy="$build/x86_64/e2e/machine"
mkdir -p "$copy"
printf '%s\n' "$build/wineprefix" >"$copy/.korvane-copy-of"
mark="leftovers-check-$$-$(date +%s%N)"

# What the scanning shell runs: SCANS scans of BUILD [RUN], each one's lines
# followed by a line "--".
# shellcheck disable=SC2016 # expanded by the scanning shell
scanner='source "$1/tools/wine-env"
for ((i = 0; i < $3; i++)); do
  wine_env_leftovers "$2" "${4:-}"
  echo "--"
done'

# A process of the environment given, running once it carries it (a child
# shows its parent's environment until it has started its program).
start_stray() {
  local comm="" _
  env "$@" sleep 600 </dev/null >/dev/null 2>&1 &
  stray=$!
  for _ in $(seq 1 200); do
    { read -r comm <"/proc/$stray/comm"; } 2>/dev/null || true
    [ "$comm" = sleep ] && return 0
    sleep 0.01
  done
  echo "FAIL: the stray process $stray did not start within 2 s" >&2
  exit 1
}

failures=0
# CASE|SCANS|the WINEPREFIX of the scanning shell and the stray|the RUN the scan is given
# Before the scan took its list whole, a scan that read its candidates while
# its grep was still ending named the grep: 27 of 60, 9 of 20 and 8 of 30
# scans in one run of these cases.
cases=(
  "the test command's end: the build's prefix and the run's mark|60|$build/wineprefix|$mark"
  "a scenario's machine, a copy of the build's prefix|20|$copy|"
  "the run's mark alone, a check's prefix elsewhere|30|$work/elsewhere|$mark"
)
total=0
for row in "${cases[@]}"; do
  IFS='|' read -r label scans prefix run <<<"$row"
  total=$((total + scans))
  settings=(WINEPREFIX="$prefix" KORVANE_TEST_RUN="$mark")
  start_stray "${settings[@]}"
  expected="$stray $prefix"
  status=0
  timeout 90 env "${settings[@]}" bash -c "$scanner" _ "$repo" "$build" "$scans" "$run" >"$work/scans" 2>&1 ||
    status=$?
  end_stray
  [ "$status" -eq 0 ] || { echo "FAIL: $label: the scans ended with $status: $(tail -n 3 "$work/scans")" >&2; exit 1; }
  done_scans=0 missed=0 phantoms=0 first_phantom="" found=0 extra=""
  while IFS= read -r line; do
    if [ "$line" = "--" ]; then
      done_scans=$((done_scans + 1))
      [ "$found" -eq 1 ] || missed=$((missed + 1))
      if [ -n "$extra" ]; then
        phantoms=$((phantoms + 1))
        first_phantom="${first_phantom:-$extra}"
      fi
      found=0 extra=""
    elif [ "$line" = "$expected" ]; then
      found=1
    else
      extra="${extra:-$line}"
    fi
  done <"$work/scans"
  if [ "$done_scans" -ne "$scans" ]; then
    echo "FAIL: $label: $done_scans scans of $scans reported: $(tail -n 3 "$work/scans")" >&2
    failures=$((failures + 1))
  fi
  if [ "$phantoms" -ne 0 ]; then
    echo "FAIL: $label: $phantoms of $scans scans named a process that is not the stray (first: \"$first_phantom\"," \
      "gone by now: one of the scan's own commands)" >&2
    failures=$((failures + 1))
  fi
  if [ "$missed" -ne 0 ]; then
    echo "FAIL: $label: $missed of $scans scans did not name the stray \"$expected\"" >&2
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "leftovers-check: ${#cases[@]} cases, $total scans: every scan named the stray process and nothing else"
