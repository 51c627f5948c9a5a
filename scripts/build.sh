#!/usr/bin/env bash
# Configures and builds Helvora into build/ (Release with debug info).
set -euo pipefail
cd "$(dirname "$0")/.."
# A compiler cache, where the machine has one, makes rebuilds of unchanged
# files instant; paths are taken relative to the project, so clones share it.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build build -j"$(nproc)"
