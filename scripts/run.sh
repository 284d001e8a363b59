#!/usr/bin/env bash
# Set-up, Release build, then start the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target slopewise
exec ./build/slopewise
