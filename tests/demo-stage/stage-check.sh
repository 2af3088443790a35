#!/usr/bin/env bash
# Stages the demo suite into a folder of the build and checks what the
# script leaves: the layout, the registry it seeded, and that the 32-bit
# libraries it ships export their entries under their plain names; then
# runs demo_stage_tests.exe on the staged suite, and at the end, whatever
# happened, clears the keys the staging seeded.
#   stage-check.sh REPOSITORY BUILD TARGET
set -euo pipefail
repo="$1"
build="$2"
target="$3"
failures=0
trap 'bash "$repo/tools/stage-demo-suite" --clear-registry >/dev/null 2>&1 || echo "FAIL: the seeded keys were not cleared" >&2' EXIT
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

bash "$repo/tools/stage-demo-suite" --window-cases "$build" "$target"

for file in Suite/Setup.exe Suite/version.ini Suite/DrvResource/Io/ZnIoIns.exe Suite/DrvResource/QDRV/qdIns.exe \
            Suite/DrvResource/SupportFunc.dll Suite/DrvResource/BoardWmi.dll Suite/ZentraAPP/ZentraSetup.exe \
            suite.reg; do
  [ -f "$target/$file" ] || fail "missing $file"
done
[ -d "$target/Suite/DrvResource/SensorService" ] || fail "missing DrvResource/SensorService"
if [ -d "$repo/package/LangFiles" ]; then
  [ -d "$target/Suite/LangFiles" ] || fail "package/LangFiles not staged"
  [ ! -e "$target/Suite/CMakeLists.txt" ] || fail "the package's build file was staged"
fi
# Installed at the package version, an update (the package beside the
# installed copy), and one not installed yet (its package only).
for file in Tarsel/AppSetup.ini Skylet/AppSetup.ini Farlet/AppSetup.ini Brimwatch/AppSetup.ini \
            Brimwatch/Package/AppSetup.ini Quillfan/Package/AppSetup.ini; do
  [ -f "$target/Applications/$file" ] || fail "missing $file"
done
[ ! -e "$target/Applications/Quillfan/AppSetup.ini" ] || fail "Quillfan, not installed yet, has an installed copy"
for app in Tarsel Skylet Farlet Brimwatch Quillfan; do
  [ -f "$target/Applications/$app/Uninstall.exe" ] || fail "missing $app/Uninstall.exe"
  [ ! -e "$target/Applications/$app/setup.iss" ] || fail "$app has a response file"
done
# The suite's main program where the install run's "Korvane 3" link points.
main_program="$WINEPREFIX/drive_c/Program Files/ZENTRA/Korvane III/Korvane3.exe"
[ -f "$main_program" ] || fail "no Korvane3.exe in the default destination folder"

# The seeded key, as the prefix's own registry tool sees it.
query="$(WINEDEBUG=-all timeout 60 wine reg query 'HKLM\SOFTWARE\ZENTRA\KORVANE_II\QuillfanPackage' </dev/null 2>/dev/null | tr -d '\r')"
grep -q 'Applications\\Quillfan\\Uninstall.exe' <<<"$query" || fail "Quillfan's Uninstall value not seeded: $query"

# A second run starts again from scratch: files, key, and what an install
# run of the demo leaves (entry, data folder, Start-menu links).
entry='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{7C3E1A90-5B2F-4E61-A8D4-0F9B6C2E7A15}'
data="$WINEPREFIX/drive_c/ProgramData/ZENTRA/Korvane III"
links="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/ZENTRA/Korvane 3"
touch "$target/Suite/left-over"
mkdir -p "$data" "$links"
touch "$data/lock" "$links/Setup.lnk"
WINEDEBUG=-all timeout 60 wine reg add 'HKLM\SOFTWARE\ZENTRA\KORVANE_II\Stale' /f </dev/null >/dev/null 2>&1
WINEDEBUG=-all timeout 60 wine reg add "$entry" /v DisplayName /d "Korvane 3" /f </dev/null >/dev/null 2>&1
rm -f "$main_program"
bash "$repo/tools/stage-demo-suite" --window-cases "$build" "$target" >/dev/null
[ -f "$main_program" ] || fail "a second run did not stage Korvane3.exe again"
[ ! -e "$target/Suite/left-over" ] || fail "a second run kept an earlier file"
for key in 'HKLM\SOFTWARE\ZENTRA\KORVANE_II\Stale' "$entry"; do
  if WINEDEBUG=-all timeout 60 wine reg query "$key" </dev/null >/dev/null 2>&1; then
    fail "a second run kept $key"
  fi
done
[ ! -e "$data" ] || fail "a second run kept the suite's data folder"
[ ! -e "$links" ] || fail "a second run kept the Start-menu links"

# Without --window-cases every application is installed at its package
# version, each under its own sub key with its uninstall program.
installed="$(dirname "$target")/demo-stage-installed"
bash "$repo/tools/stage-demo-suite" --no-registry "$build" "$installed" >/dev/null
for app in Tarsel Skylet Farlet Brimwatch Quillfan; do
  [ -f "$installed/Applications/$app/AppSetup.ini" ] || fail "default layout: missing $app/AppSetup.ini"
  grep -q "^\"Uninstall\"=.*Applications\\\\\\\\$app\\\\\\\\Uninstall.exe\"" "$installed/suite.reg" ||
    fail "default layout: no Uninstall value of $app"
done
! grep -q 'Package' "$installed/suite.reg" || fail "default layout: a package registration"
rm -rf "$installed"

# A folder that is not an earlier staging is refused and left alone.
other="$(mktemp -d)"
touch "$other/keep"
if bash "$repo/tools/stage-demo-suite" --no-registry "$build" "$other" 2>/dev/null; then
  fail "staged into a folder of other files"
fi
[ -f "$other/keep" ] || fail "a refused folder lost its file"
rm -rf "$other"
# A target whose path holds "APP" would make the package search take any folder.
app_target="$(dirname "$target")/demo-APP-stage"
if bash "$repo/tools/stage-demo-suite" --no-registry "$build" "$app_target" 2>/dev/null; then
  fail "staged into a path holding APP"
fi
[ ! -e "$app_target" ] || fail "a refused APP path was created"

# Plain export names in a 32-bit build too, where WINAPI names are
# decorated unless the .def file maps them: the test build is 64-bit only,
# so the two libraries are linked for i686 here, the way the build links them.
i686_dir="$(mktemp -d)"
for spec in "boardwmi/BoardWmi:ZnWMI_Open ZnWMI_GetDeviceStatus ZnWMI_Close" "supportfunc/SupportFunc:InstallSensorService"; do
  source_base="$repo/tests/doubles/${spec%%:*}"
  dll="$i686_dir/$(basename "$source_base").dll"
  if ! i686-w64-mingw32-g++-posix -std=c++17 -shared -static -I"$repo" -o "$dll" "$source_base.cpp" "$source_base.def"        >"$i686_dir/link.log" 2>&1; then
    fail "$(basename "$dll") does not link for i686: $(cat "$i686_dir/link.log")"
    continue
  fi
  exports="$(i686-w64-mingw32-objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')"
  for name in ${spec#*:}; do
    grep -Eq "\] ${name}\$" <<<"$exports" || fail "$(basename "$dll") (i686) does not export $name undecorated"
  done
  ! grep -q '@' <<<"$exports" || fail "$(basename "$dll") (i686) exports decorated names"
done
rm -rf "$i686_dir"

[ "$failures" -eq 0 ] || exit 1
echo "stage-check: the demo suite is staged and seeded"

# The staged suite read through the real catalogue.
"$repo/tools/wine-run" "$build/bin/demo_stage_tests.exe" --gtest_color=no
