#!/bin/sh
# Remakes every reference screen of tests/reference/screens.txt with the
# headless viewer of a build (default: build/), over the bundled data/.
# Only for a change of the pictures that is meant: commit the new PNGs with a
# message that says why they changed.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
quavis=$build/quavis
list=$top/tests/reference/screens.txt
if [ ! -x "$quavis" ]; then
  echo "remake_reference_screens: no program $quavis (build first, or name the build folder)" >&2
  exit 2
fi
tab=$(printf '\t')
grep -v '^#' "$list" | while IFS="$tab" read -r name keys; do
  [ -n "$name" ] || continue
  "$quavis" --home "$top/data" --headless --keys "$keys" --png "$top/tests/reference/$name.png"
  echo "$name.png"
done
