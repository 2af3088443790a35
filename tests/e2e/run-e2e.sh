#!/usr/bin/env bash
# Runs one whole-program scenario in a machine of its own: a copy of the
# build's Wine prefix with its own wineserver and its own display (the
# scenario moves the mouse), the demo suite staged and seeded into it, and
# the scenario program e2e_tests.exe driving Setup.exe there.
#   run-e2e.sh REPOSITORY BUILD SCENARIO
# SCENARIO: the gtest name of the scenario (Install, Uninstall, Silent).
set -euo pipefail
repo="$1"
build="$2"
scenario="$3"
template="${WINEPREFIX:?run through tools/test, which prepares the prefix}"

work="$build/e2e/$scenario"
rm -rf "$work"
mkdir -p "$work"
# The other tests use the template meanwhile: a file of theirs that goes
# while it is copied is no loss; the machine itself must be whole.
cp -a "$template" "$work/prefix" 2>"$work/copy.log" || true
if [ ! -f "$work/prefix/system.reg" ] || [ ! -d "$work/prefix/drive_c/windows/system32" ]; then
  cat "$work/copy.log" >&2
  echo "run-e2e: the copy of $template is not a whole prefix" >&2
  exit 1
fi
rm -rf "$work/prefix/drive_c/users/"*/Temp/*
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d;winedbg.exe=d"
export HOME="$work/home"
mkdir -p "$HOME"

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" >/dev/null 2>&1 || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  # The prefix is big; keep only what tells what happened.
  rm -rf "$work/prefix"
}
trap cleanup EXIT

fdfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$fdfile" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$fdfile")"
rm -f "$fdfile"

wineserver -p
# Wine's desktop process keeps the standard error of the first windowed
# program: start it here, away from ctest's pipes.
wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &

# The template serves the other tests meanwhile: take away what they may
# have left of the suite (data folder, links, uninstall entry, scheduled
# deletions), so that each scenario starts from a machine without it.
rm -rf "$WINEPREFIX/drive_c/ProgramData/ZENTRA" \
       "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/ZENTRA"
printf 'REGEDIT4\r\n\r\n[-%s]\r\n\r\n[%s]\r\n"PendingFileRenameOperations"=-\r\n' \
  'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{7C3E1A90-5B2F-4E61-A8D4-0F9B6C2E7A15}' \
  'HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager' >"$WINEPREFIX/drive_c/e2e-clean.reg"
wine regedit /S 'C:\e2e-clean.reg' </dev/null >/dev/null 2>&1
rm -f "$WINEPREFIX/drive_c/e2e-clean.reg"
bash "$repo/tools/stage-demo-suite" --prefix "$WINEPREFIX" "$build" "$work/stage" >/dev/null

stage_win="Z:$(cd "$work/stage" && pwd -P | sed 's|/|\\|g')"
# Every wait of the scenario program has its own time-out; this one only
# guards against a hang of Wine itself.
E2E_STAGE="$stage_win" timeout 240 wine "$build/bin/e2e_tests.exe" --gtest_color=no \
  --gtest_filter="Scenario.$scenario" </dev/null
