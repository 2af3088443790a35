#!/usr/bin/env bash
# The shipped 32-bit programs carry no debug sections and no symbol table;
# their symbols are kept beside the build, in symbols/, never in bin/.
#   stripped-check.sh I686_BUILD
set -euo pipefail
build="$1"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
shopt -s nullglob
programs=("$build"/bin/*.exe)
[ ${#programs[@]} -ge 2 ] || { echo "FAIL: fewer than two programs in $build/bin: build both targets (bash tools/build)" >&2; exit 1; }
for program in "${programs[@]}"; do
  name="$(basename "$program")"
  sections="$(i686-w64-mingw32-objdump -h "$program")"
  ! grep -q ' \.debug_' <<<"$sections" || fail "$name ships debug sections"
  symbols="$(i686-w64-mingw32-objdump -t "$program" | grep -c '^\[' || true)"
  [ "$symbols" -eq 0 ] || fail "$name ships $symbols symbols"
  grep -q ' \.debug_info' < <(i686-w64-mingw32-objdump -h "$build/symbols/$name.debug" 2>/dev/null) ||
    fail "no symbols of $name in $build/symbols/"
done
leftovers=("$build"/bin/*.debug)
[ ${#leftovers[@]} -eq 0 ] || fail "symbol files in bin/: ${leftovers[*]}"
[ "$failures" -eq 0 ] || exit 1
echo "stripped-check: ${#programs[@]} shipped programs without symbols, theirs in symbols/"
