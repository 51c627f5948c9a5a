#!/usr/bin/env bash
# Installs what is missing, checks the format, builds, and runs the whole
# test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check-format.sh
bash scripts/build.sh
cd build
ctest --output-on-failure -j"$(nproc)"
