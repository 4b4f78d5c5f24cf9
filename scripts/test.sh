#!/usr/bin/env bash
# Installs the dependencies, checks the formatting of the project's sources,
# builds, and runs every test twice: a normal build, then a build with
# AddressSanitizer and UndefinedBehaviorSanitizer. Then the concurrent tests
# (CTest label Concurrent: test suites whose name contains "Concurrent") run
# once more under ThreadSanitizer, which sees the data races that
# AddressSanitizer does not; only the test programs holding them are built.
# Last, the libFuzzer targets are built with clang 16 and each runs for a
# short fixed time plus every saved reproducer (scripts/fuzz.sh).
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=${JOBS:-$(nproc)}  # JOBS=4 on a shared machine
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Paths relative to the checkout, so a fresh clone elsewhere reuses the cache.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

echo "== formatting (clang-format-16 with .clang-format)"
mapfile -t sources < <(find src tests bench fuzz -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
clang-format-16 --dry-run --Werror "${sources[@]}"

echo "== normal build"
run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCH=OFF

echo "== ThreadSanitizer build (tests labelled Concurrent)"
# The normal build's CTest knows which test programs hold tests labelled
# Concurrent; only those are built again under ThreadSanitizer.
mapfile -t tsan_targets < <(cd build/release && ctest -N -V -L Concurrent \
  | sed -n 's|^.*Test command: \([^ ]*\).*$|\1|p' | xargs -r -n1 basename | sort -u)
if [ "${#tsan_targets[@]}" -eq 0 ]; then
  echo "no concurrent tests"
else
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_TSAN=ON \
        -DVELMORA_BUILD_BENCH=OFF >/dev/null
  cmake --build build/tsan -j "$jobs" --target "${tsan_targets[@]}"
  (cd build/tsan && ctest --output-on-failure -j "$jobs" -L Concurrent)
fi

echo "== libFuzzer targets (clang 16)"
VELMORA_FUZZ_JOBS="$jobs" bash scripts/fuzz.sh
