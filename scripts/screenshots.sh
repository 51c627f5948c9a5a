#!/usr/bin/env bash
# Renders the README's pictures of the window from a fresh demo project:
#   bash scripts/screenshots.sh [FOLDER]    (default docs/)
# Needs a built tree (bash scripts/build.sh); runs under a virtual display
# when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/programs.sh
out=${1:-docs}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$HELVORA_CLI" demo "$work/demo" >/dev/null
if [ -n "${DISPLAY:-}" ]; then
  "$HELVORA_SCREENSHOTS" "$work/demo/demo.db" "$out"
else
  xvfb-run -a -s "-screen 0 1600x1200x24" "$HELVORA_SCREENSHOTS" "$work/demo/demo.db" "$out"
fi
