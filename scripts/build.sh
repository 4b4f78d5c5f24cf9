#!/usr/bin/env bash
# Installs the dependencies and builds the core library (release build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)"
echo "Built: $(ls build/release/src/libvelmora*.so)"
