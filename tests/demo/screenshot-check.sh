#!/usr/bin/env bash
# Runs the demo's screenshot path on a built tree and checks the picture: a
# PNG of the demo's screen in which the install window was drawn.
#   screenshot-check.sh REPOSITORY BUILD
set -euo pipefail
repo="$1"
build="$(cd "$2" && pwd)"
shot="$build/demo-check/screenshot-install.png"
rm -f "$shot"

KORVANE_DEMO_DIR="$build/demo-check" BUILD_DIR="$build" bash "$repo/tools/demo" --no-build --timeout 60 --screenshot "$shot"

[ -s "$shot" ] || { echo "FAIL: the demo wrote no picture at $shot" >&2; exit 1; }
read -r format width height colours < <(identify -format '%m %w %h %k\n' "$shot" 2>&1 | head -n1) || true
[ "$format" = PNG ] || { echo "FAIL: $shot is not a PNG ($format)" >&2; exit 1; }
[ "$width" -ge 745 ] && [ "$height" -ge 545 ] || { echo "FAIL: $shot is $width x $height, smaller than the window" >&2; exit 1; }
# The skin's gradients give hundreds of colours; an empty screen has one,
# a window drawn in one flat colour on it two.
[ "$colours" -ge 16 ] || { echo "FAIL: $shot holds $colours colours: the window was not drawn" >&2; exit 1; }
echo "screenshot-check: $shot is a $width x $height PNG of $colours colours"
