#!/usr/bin/env bash
# Screenshots (PNG) of every page of a project's wizard, in windowed and in
# full-screen mode, taken under a private Wine session and Xvfb display.
#   wizard-screenshots.sh PROJECT OUTDIR [WIDTHxHEIGHT] [DPI]
# Needs a build (scripts/build.sh). For each mode, each page of the first
# language's page order is built as a preview package (pavo build --preview)
# and shown alone; the PNGs are OUTDIR/MODE-NN-PAGE.png. DPI (96 unless
# given: 120, 144, 192 ...) is the display's, set in the session's prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: wizard-screenshots.sh PROJECT OUTDIR [WIDTHxHEIGHT] [DPI]" >&2; exit 2; }
project=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
mkdir -p "$2"
out=$(cd "$2" && pwd)
size=${3:-1024x768}
dpi=${4:-96}
case $dpi in *[!0-9]*|'') echo "wizard-screenshots: DPI must be a number" >&2; exit 2 ;; esac
pavo=$root/build/native/tool/pavo
# The runtime that decodes every method, whatever the project mixes.
runtime=$root/build/win32/runtime/setup_mixed.exe
shooter=$root/build/win32/tests/e2e/wizard/wizard_screenshot.exe
for f in "$pavo" "$runtime" "$shooter"; do
  [ -x "$f" ] || [ -f "$f" ] || { echo "missing $f: run scripts/build.sh" >&2; exit 1; }
done

session=$root/build/wine-shots-$size-$dpi
work=$(mktemp -d "$out/.work.XXXXXX")
copies=()
cleanup() {
  bash "$root/scripts/wine-session.sh" stop "$session" || true
  rm -rf "$work"
  for c in "${copies[@]}"; do rm -f "$c"; done
}
trap cleanup EXIT
PAVO_DPI=$dpi PAVO_SCREEN=${size}x24 PAVO_TEMPLATE=$root/build/wine/template bash "$root/scripts/wine-session.sh" start "$session" >/dev/null
. "$session/env"

# The project with its [appearance] mode replaced, beside the original so that
# its relative paths still hold.
with_mode() {
  awk -v mode="$1" '
    function put() { print "mode = \"" mode "\""; done = 1 }
    /^[ \t]*\[/ { inside = ($0 ~ /^[ \t]*\[appearance\][ \t]*$/); print; if (inside) put(); next }
    inside && /^[ \t]*mode[ \t]*=/ { next }
    { print }
    END { if (!done) { print ""; print "[appearance]"; put() } }' "$project"
}

for mode in windowed full-screen; do
  copy=$(dirname "$project")/.pavo-screenshots-$mode.toml
  copies+=("$copy")
  with_mode "$mode" > "$copy"
  "$pavo" build -q "$copy" --runtime "$runtime" --no-uninstaller -o "$work/setup.exe"
  pages=$("$pavo" inspect "$work/setup.exe" | sed -n 's/^ *pages: \[\(.*\)\]$/\1/p' | head -1 | tr -d '",')
  n=0
  for page in $pages; do
    n=$((n + 1))
    name=$(printf '%s-%02d-%s' "$mode" "$n" "$page")
    "$pavo" build -q "$copy" --runtime "$runtime" --no-uninstaller --preview "$page" -o "$work/$name.exe"
    wine "$shooter" "$(winepath -w "$work/$name.exe")" "$(winepath -w "$work/$name.png")" </dev/null
    mv "$work/$name.png" "$out/$name.png"
    echo "$out/$name.png"
  done
done
