#!/usr/bin/env bash
# Sourced by the scripts after a build: sets HELVORA_APP (the window),
# HELVORA_CLI (helvora-cli) and HELVORA_SCREENSHOTS (the README's screenshot
# maker) to the programs wherever the build put them. The build writes their
# places into build/programs.sh; this is the one file the scripts read them from.
helvora_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ ! -f "$helvora_root/build/programs.sh" ]; then
  echo "$helvora_root/build/programs.sh is missing: run bash scripts/build.sh first" >&2
  return 1 2>/dev/null || exit 1
fi
# shellcheck source=/dev/null
source "$helvora_root/build/programs.sh"
