#!/usr/bin/env bash
# bin/ mirrors package/: in a scratch project built with package/'s own
# CMakeLists.txt over a few files, a package file removed leaves bin/, the
# folders it empties go with it, and what the build put beside them stays;
# a changed file is the only one copied again.
#   mirror-check.sh CMAKE GENERATOR PACKAGE_CMAKELISTS
set -euo pipefail
cmake="$1"
generator="$2"
rules="$3"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/mirror-check.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
src="$scratch/src"
bin="$scratch/build/bin"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
build() {
  timeout 60 "$cmake" --build "$scratch/build" >"$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log" >&2; echo "FAIL: the scratch build failed" >&2; exit 1; }
}
expect_present() {
  for path in "$@"; do [ -e "$bin/$path" ] || fail "$step: bin/$path is missing"; done
}
step=""
expect_gone() {
  for path in "$@"; do [ ! -e "$bin/$path" ] || fail "$step: bin/$path stayed"; done
}

mkdir -p "$src/package/LangFiles/English" "$src/package/LangFiles/French" "$src/package/ImageResource/button"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(mirror NONE)\nadd_subdirectory(package)\n' >"$src/CMakeLists.txt"
cp "$rules" "$src/package/CMakeLists.txt"
for file in version.ini Setup.ico LangFiles/ZnMultiLang.ini LangFiles/English/English.ini \
            LangFiles/French/French.ini ImageResource/button/n.png; do
  echo "$file" >"$src/package/$file"
done
# What the build puts into bin/ beside the package, and a language folder
# left by a build older than the manifest.
mkdir -p "$bin/doubles" "$bin/LangFiles/Old"
for file in Setup.exe package_tests.exe doubles/BoardWmi.dll LangFiles/Old/Old.ini; do
  echo "$file" >"$bin/$file"
done
built=(Setup.exe package_tests.exe doubles/BoardWmi.dll)

step="first build"
timeout 60 "$cmake" -S "$src" -B "$scratch/build" -G "$generator" >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log" >&2; echo "FAIL: the scratch configure failed" >&2; exit 1; }
build
expect_present version.ini Setup.ico LangFiles/English/English.ini LangFiles/French/French.ini \
  ImageResource/button/n.png "${built[@]}"
expect_gone LangFiles/Old

step="French and the icon removed"
rm -r "$src/package/LangFiles/French" "$src/package/Setup.ico"
build
expect_gone LangFiles/French Setup.ico
expect_present version.ini LangFiles/ZnMultiLang.ini LangFiles/English/English.ini ImageResource/button/n.png \
  "${built[@]}"

step="the whole skin removed"
rm -r "$src/package/ImageResource"
build
expect_gone ImageResource
expect_present version.ini LangFiles/English/English.ini "${built[@]}"

step="version.ini changed"
echo "changed" >"$src/package/version.ini"
build
[ "$(cat "$bin/version.ini")" = "changed" ] || fail "$step: bin/version.ini was not copied again"
copied="$(grep -o 'Package file [^ ]*' "$scratch/build.log" | sort | tr '\n' ' ')"
[ "$copied" = "Package file version.ini " ] || fail "$step: copied '$copied', not version.ini alone"

[ "$failures" -eq 0 ] || exit 1
echo "mirror-check: removed package files left bin/, the build's own files stayed, a change copied one file"
