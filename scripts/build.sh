#!/usr/bin/env bash
# Installs the dependencies and builds what a user runs: the core library and
# the GUI program with its resources (optimised, with debug information) in
# build/release. The tests, benchmarks and fuzz targets are built by
# scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
echo "Built: $(ls build/release/src/libvelmora*.so) build/release/src/wx/velmorastudio64"
