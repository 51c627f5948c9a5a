#!/usr/bin/env bash
# Installs what is missing, builds, and starts Helvora. With no project named,
# it opens the demo project, which it writes into build/demo the first time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
source scripts/programs.sh
if [ $# -eq 0 ]; then
  if [ ! -f build/demo/demo.db ]; then
    "$HELVORA_CLI" demo build/demo
  fi
  set -- "$PWD/build/demo/demo.db"
fi
exec "$HELVORA_APP" "$@"
