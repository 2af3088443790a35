#!/usr/bin/env bash
# The demo ended by Ctrl-C while its window is up, on a virtual display of
# its own: whichever of its processes the signal reaches first, it ends
# within seconds with code 130 and says that it was interrupted, never that
# Setup.exe ended as after a closed window, and nothing of its Wine or its
# display stays. A Ctrl-C reaches the whole group. The display alone is what
# it reaches when the demo's shell ignores SIGINT, as a shell started in the
# background by a script does: Wine loses its display ("X connection ...
# broken") and Setup.exe ends with code 0. SIGTERM to the shell alone is a
# stop by its process id, which Wine never sees.
#   interrupt-check.sh REPOSITORY BUILD
set -euo pipefail
repo="$1"
build="$(cd "$2" && pwd)"
# The screenshot check's folder, under a lock shared with it: one template
# prefix for both.
demo_dir="$build/demo-check"
out="$(mktemp)"
demo=""
# shellcheck source=tools/wine-env
source "$repo/tools/wine-env"

end_demo() {
  [ -n "$demo" ] || return 0
  kill -KILL -- "-$demo" 2>/dev/null || true
  wait "$demo" 2>/dev/null || true
  WINEPREFIX="$demo_dir/wineprefix" timeout 20 wineserver -k </dev/null >/dev/null 2>&1 || true
  demo=""
}
trap 'end_demo; rm -f "$out"' EXIT

# The process state letter, or nothing when the process is gone.
state_of() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
  stat="${stat##*) }"
  echo "${stat%% *}"
}

# The first child of PARENT named NAME.
child_named() {
  local dir comm parent
  for dir in /proc/[0-9]*; do
    { read -r comm <"$dir/comm"; } 2>/dev/null || continue
    [ "$comm" = "$2" ] || continue
    wine_env_parent "${dir#/proc/}" parent || continue
    [ "$parent" = "$1" ] && { echo "${dir#/proc/}"; return 0; }
  done
  return 0
}

# A case that failed says why, with what the demo printed.
fail() {
  echo "FAIL: $1; the demo printed:" >&2
  sed 's/^/  /' "$out" >&2
  return 1
}

# Waits up to TENTHS tenths of a second for the demo to end; false if it runs on.
demo_ended_within() {
  local state _
  for _ in $(seq 1 "$1"); do
    state="$(state_of "$demo")"
    [ -n "$state" ] && [ "$state" != Z ] || return 0
    sleep 0.1
  done
  return 1
}

# check_case LABEL SIGNAL TARGET
check_case() {
  local label="$1" signal="$2" target="$3" shown=0 xvfb status=0 last left="" _
  # As a terminal runs a command: in a process group of its own (the demo
  # and all it starts), SIGINT not ignored.
  set -m
  env -u DISPLAY KORVANE_DEMO_DIR="$demo_dir" BUILD_DIR="$build" \
    bash "$repo/tools/demo" --no-build --timeout 60 </dev/null >"$out" 2>&1 &
  demo=$!
  set +m
  for _ in $(seq 1 1200); do
    grep -q '^window 0x' "$out" && { shown=1; break; }
    [ "$(state_of "$demo")" != Z ] || break
    sleep 0.1
  done
  if [ "$shown" -eq 0 ]; then
    [ "$(state_of "$demo")" = Z ] && { fail "$label: the demo ended before its window was shown"; return 1; }
    fail "$label: the window was not shown within 120 s"
    return 1
  fi
  case "$target" in
    group) kill -"$signal" -- "-$demo" ;;
    display)
      xvfb="$(child_named "$demo" Xvfb)"
      [ -n "$xvfb" ] || { fail "$label: the demo has no Xvfb of its own"; return 1; }
      kill -"$signal" "$xvfb" ;;
    shell) kill -"$signal" "$demo" ;;
  esac
  demo_ended_within 200 || { fail "$label: the demo still ran 20 s after the signal"; return 1; }
  wait "$demo" || status=$?
  demo=""
  [ "$status" -eq 130 ] || { fail "$label: the demo ended with $status, not 130"; return 1; }
  last="$(tail -n 1 "$out")"
  [[ "$last" == "demo: interrupted ("*") before the window was closed"* ]] ||
    { fail "$label: its last line does not say that it was interrupted"; return 1; }
  ! grep -q 'Setup.exe ended with code\|recorded what they were asked' "$out" ||
    { fail "$label: it reads as a closed window's end"; return 1; }
  # The demo has ended its wineserver and display; their processes may take
  # a moment to go.
  for _ in $(seq 1 100); do
    left="$(wine_env_leftovers "$demo_dir")"
    [ -n "$left" ] || break
    sleep 0.1
  done
  [ -z "$left" ] || { fail "$label: processes of the demo's prefix stayed 10 s after it ended: $left"; return 1; }
  echo "interrupt-check: $label: $last"
}

# CASE|SIGNAL|who gets it: group (the demo's process group), display (its Xvfb), shell (its bash)
cases=(
  "Ctrl-C, to the whole group|INT|group"
  "Ctrl-C, heard by the display alone|INT|display"
  "a stop of the demo's shell alone|TERM|shell"
)
failures=0
for row in "${cases[@]}"; do
  IFS='|' read -r label signal target <<<"$row"
  check_case "$label" "$signal" "$target" || failures=$((failures + 1))
  end_demo
done
[ "$failures" -eq 0 ]
