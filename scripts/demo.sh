#!/usr/bin/env bash
# Installs what is missing, builds tevanor and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEVANOR_TESTS=OFF
cmake --build build/release -j "$(nproc)"
./build/release/driver/tevanor || echo "tevanor exited with status $?"
