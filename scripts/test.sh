#!/usr/bin/env bash
# Set-up, Release build with warnings as errors, then the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSLOPEWISE_WERROR=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure
