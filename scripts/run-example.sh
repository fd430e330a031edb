#!/usr/bin/env bash
# The main job: builds everything, builds the example product's installer with
# the native pavo, verifies it, runs it under a private Wine session, lists
# what it installed, and removes it again with its uninstaller. It is built
# silent (--silent) first, so no wizard waits for a user; then the same
# product is built with its wizard, which a driver walks from welcome to
# finish as a user would, saving a PNG of every page it passed beside the
# installer (build/example/wizard-NN-PAGE.png); it is removed again too.
# Needs nothing but what scripts/setup-deps.sh installs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
out="$root/build/example"
mkdir -p "$out"
pavo="$root/build/native/tool/pavo"
# The build tree's pavo takes the runtime its streams need from build/win32.
"$pavo" build "$root/examples/example-product/pavo.toml" --silent -o "$out/setup.exe"
"$pavo" verify "$out/setup.exe"

export PAVO_WINE_DIR="$root/build/wine"
mkdir -p "$PAVO_WINE_DIR"
cp "$root/build/win32/test_keeper.exe" "$PAVO_WINE_DIR/keeper.exe"
installed="$PAVO_WINE_DIR/prefix/drive_c/Program Files/Pavo Example"
shots=""
# However the run ends: the pages' working folder goes, and a run that failed
# half-way does not leave the example installed. The session's prefix is a
# fresh copy of its template at every start, so dropping it removes whatever
# a broken installer or uninstaller left, files and registry alike.
finish() {
  local rc=$?
  [ -n "$shots" ] && rm -rf "$shots"
  bash "$root/scripts/wine-session.sh" stop "$PAVO_WINE_DIR" || true
  if [ "$rc" != 0 ] && [ -d "$PAVO_WINE_DIR/prefix" ]; then
    rm -rf "$PAVO_WINE_DIR/prefix"
    echo "run-example: failed (exit $rc); its Wine prefix is removed with whatever the example left there" >&2
  fi
  exit "$rc"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
bash "$root/scripts/wine-session.sh" start "$PAVO_WINE_DIR"
set +e
# /N: the example offers to start its program at the end; nobody would answer its prompt here.
"$root/scripts/wine-run.sh" "$out/setup.exe" /N
code=$?
set -e
echo "example installer exited with $code"
if [ -d "$installed" ]; then
  echo "installed into C:\\Program Files\\Pavo Example:"
  (cd "$installed" && find . -type f | sort | sed 's/^/  /')
fi
[ "$code" = 0 ]

# And removed again, quietly, by the uninstaller the installer left behind.
set +e
"$root/scripts/wine-run.sh" 'C:\Program Files\Pavo Example\Uninstal.exe' /Q
code=$?
set -e
echo "uninstaller exited with $code"
for _ in $(seq 50); do [ -d "$installed" ] || break; sleep 0.1; done
if [ -d "$installed" ]; then echo "left behind:"; (cd "$installed" && find . | sed 's/^/  /'); else echo "C:\\Program Files\\Pavo Example is gone"; fi
[ "$code" = 0 ]

# The wizard: built as the project says, walked by the driver, each page saved.
"$pavo" build -q "$root/examples/example-product/pavo.toml" -o "$out/setup-wizard.exe"
winpath() { echo "Z:$1" | tr / '\\'; }
shots=$(mktemp -d "$out/.shots.XXXXXX")
rm -f "$out"/wizard-*.png
set +e
"$root/scripts/wine-run.sh" "$root/build/win32/tests/e2e/wizard/wizard_example_walk.exe" \
    "$(winpath "$out/setup-wizard.exe")" "$(winpath "$shots")" /N > /dev/null
code=$?
set -e
# The walker writes the PNGs itself; they are moved beside the installer.
pages=0
for shot in "$shots"/*.png; do
  [ -f "$shot" ] || continue
  png="$out/wizard-$(basename "$shot")"
  mv "$shot" "$png"
  pages=$((pages + 1))
  echo "  page shown: $png"
done
rm -rf "$shots"
shots=""
echo "example installer, walked through its wizard, exited with $code"
[ "$code" = 0 ]
[ "$pages" -gt 0 ] || { echo "the walk saved no page" >&2; exit 1; }
set +e
"$root/scripts/wine-run.sh" 'C:\Program Files\Pavo Example\Uninstal.exe' /Q
code=$?
set -e
for _ in $(seq 50); do [ -d "$installed" ] || break; sleep 0.1; done
echo "uninstaller exited with $code"
[ "$code" = 0 ] && [ ! -d "$installed" ]
