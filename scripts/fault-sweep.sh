#!/usr/bin/env bash
# Fault sweep of the runtime and the uninstaller, a script rather than a test:
# the example product built silent by the real pavo, cut and bit-flipped,
# installed under a private Wine session with a bounded time per run; then its
# installed uninstaller with cut and flipped logs. Prints a table and fails
# when a run hung, crashed, left something behind or removed what its log does
# not name (scripts/fault_sweep.py says what is checked).
#   scripts/fault-sweep.sh [WORK [fault_sweep.py options, e.g. --flips 100]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build/fault-sweep}
shift || true
pavo=$root/build/native/tool/pavo
# The runtime that decodes every method, whatever the project mixes.
runtime=$root/build/win32/runtime/setup_mixed.exe
uninstaller=$root/build/win32/uninstaller/uninstaller.exe
for f in "$pavo" "$runtime" "$uninstaller"; do
  [ -f "$f" ] || { echo "fault-sweep: $f is missing (bash scripts/build.sh)" >&2; exit 2; }
done
session=$work/wine
mkdir -p "$session"
cp "$root/build/win32/test_keeper.exe" "$session/keeper.exe" 2>/dev/null || true
trap 'bash "$root/scripts/wine-session.sh" stop "$session"' EXIT
bash "$root/scripts/wine-session.sh" start "$session" > /dev/null
python3 "$root/scripts/fault_sweep.py" --pavo "$pavo" --runtime "$runtime" --uninstaller "$uninstaller" \
    --project "$root/examples/example-product/pavo.toml" --session "$session" --work "$work/cases" "$@"
