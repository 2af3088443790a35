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
# shellcheck source=tools/wine-env
source "$repo/tools/wine-env"
# The other tests use the template meanwhile.
wine_env_copy_prefix "$template" "$work/prefix" || exit 1
wine_env_settings "$work/prefix" "$work/home"

cleanup() {
  wine_env_stop
  # The prefix is big; keep only what tells what happened.
  rm -rf "$work/prefix"
}
trap cleanup EXIT

wine_env_display 1280x1024
wine_env_session "$build/bin"

# The template serves the other tests meanwhile: take away what they may
# have left of the suite (data folder, links, uninstall entry, scheduled
# deletions), so that each scenario starts from a machine without it.
rm -rf "$WINEPREFIX/drive_c/ProgramData/ZENTRA" \
       "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/ZENTRA"
printf 'REGEDIT4\r\n\r\n[-%s]\r\n\r\n[%s]\r\n"PendingFileRenameOperations"=-\r\n' \
  'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{7C3E1A90-5B2F-4E61-A8D4-0F9B6C2E7A15}' \
  'HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager' >"$WINEPREFIX/drive_c/e2e-clean.reg"
timeout 60 wine regedit /S 'C:\e2e-clean.reg' </dev/null >/dev/null 2>&1
rm -f "$WINEPREFIX/drive_c/e2e-clean.reg"
timeout 120 bash "$repo/tools/stage-demo-suite" --prefix "$WINEPREFIX" "$build" "$work/stage" >/dev/null

stage_win="Z:$(cd "$work/stage" && pwd -P | sed 's|/|\\|g')"
# Every wait of the scenario program has its own time-out; this one only
# guards against a hang of Wine itself.
E2E_STAGE="$stage_win" timeout 240 "$repo/tools/wine-run" "$build/bin/e2e_tests.exe" --gtest_color=no \
  --gtest_filter="Scenario.$scenario"
