#!/usr/bin/env bash
# Installs the dependencies (with the x86 build's), checks the formatting of
# the project's sources, builds, and runs every test twice: a normal build
# (library, tests and benchmarks), then a build with AddressSanitizer and
# UndefinedBehaviorSanitizer. Then the concurrent tests (CTest label
# Concurrent: test suites whose name contains "Concurrent") run once more
# under ThreadSanitizer, which sees the data races that AddressSanitizer does
# not; only the test files holding them are built. Then the libFuzzer
# targets run for a short fixed time each, plus every saved reproducer
# (scripts/fuzz.sh). Last, the x86 (32-bit) build of the library, the
# program and the library's tests (cmake/toolchains/i386-linux-gnu.cmake)
# runs those tests, on the machine's own kernel where it runs i386 programs
# and otherwise under qemu-i386, less the suites labelled NoEmulator there
# (tests/CMakeLists.txt says why), and both builds are installed into one
# folder, whose launcher is checked (scripts/check-install.sh).
# The sanitizer and x86 builds are clang 16's: it compiles the sanitized
# code in about a third of gcc's time (the x86 build in six sevenths), and
# the address sanitizer's build carries the fuzzer's coverage too, so the
# fuzz targets need no library of their own.
# Each test run lists its skipped tests by name, and the script ends with the
# wall time of each stage. Exits non-zero on any failure.
# JOBS sets the parallel jobs (default: every core), TEST_JOBS the tests run
# at once (default: twice JOBS).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --x86

jobs=${JOBS:-$(nproc)}  # JOBS=4 on a shared machine
# Tests run twice as many at once as there are jobs: the GUI suites, the
# links and the transfers spend much of their time waiting for events, and
# on two cores the normal build's tests took 430 s at 2 at once, 332 s at 4.
# TEST_JOBS sets it apart.
test_jobs=${TEST_JOBS:-$((jobs * 2))}
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Paths relative to the checkout, so a fresh clone elsewhere reuses the cache.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
# tests/ubsan-suppressions.txt says what is exempted and why.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/ubsan-suppressions.txt"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# Each stage's wall time, printed when the script ends (also after a failure).
stage_names=()
stage_seconds=()
stage_start=$SECONDS
current_stage=""
begin_stage() {
  end_stage
  current_stage=$1
  stage_start=$SECONDS
  echo "== $1"
}
end_stage() {
  if [ -n "$current_stage" ]; then
    stage_names+=("$current_stage")
    stage_seconds+=($((SECONDS - stage_start)))
    current_stage=""
  fi
}
report_stages() {
  local status=$?
  end_stage
  echo
  echo "Stage times (wall, ${jobs} jobs, tests ${test_jobs} at once):"
  for i in "${!stage_names[@]}"; do
    printf '  %-58s %4d min %02d s\n' "${stage_names[$i]}" $((stage_seconds[i] / 60)) \
           $((stage_seconds[i] % 60))
  done
  printf '  %-58s %4d min %02d s\n' "total" $((SECONDS / 60)) $((SECONDS % 60))
  exit "$status"
}
trap report_stages EXIT

# CTest counts a suite with skipped tests as passed; each test run names its
# skipped tests (from GoogleTest's report of each suite) so that none goes
# unseen.
list_skipped() {
  python3 - "$1" <<'PY'
import pathlib
import sys
import xml.etree.ElementTree as ET
skipped = []
for report in sorted(pathlib.Path(sys.argv[1]).rglob("*.xml")):
    for case in ET.parse(report).iter("testcase"):
        if case.get("result") == "skipped" or case.find("skipped") is not None:
            skipped.append(f"{case.get('classname')}.{case.get('name')}")
print(f"skipped tests: {len(skipped)}")
for name in sorted(skipped):
    print(f"  {name}")
PY
}

# Runs a build directory's tests (further ctest arguments select them). Each
# CTest test is one GoogleTest suite in its own process.
run_tests() {
  local dir=$1; shift
  local status=0
  rm -rf "$dir/tests/results"
  # Suites are CTest's test names, so two programs must not share one.
  local shared
  shared=$(cd "$dir" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p' | sort | uniq -d)
  if [ -n "$shared" ]; then
    echo "suites named in more than one test program:" $shared >&2
    return 1
  fi
  # CTest starts the suites that took longest first, from the timings it
  # keeps in the build folder; a fresh folder gets tests/suite-costs.txt's.
  local costs="$dir/Testing/Temporary/CTestCostData.txt"
  if [ ! -f "$costs" ]; then
    mkdir -p "$(dirname "$costs")"
    { grep -v '^#' tests/suite-costs.txt | awk '{print $1, 1, $2}'; echo ---; } >"$costs"
  fi
  (cd "$dir" && ctest --output-on-failure -j "$test_jobs" "$@") || status=$?
  list_skipped "$dir/tests/results"
  return "$status"
}

# A build directory made by another compiler than clang 16 (an older
# checkout's gcc build) is made anew: CMake keeps a directory's compiler.
forget_other_compiler() {
  local dir=$1
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++-16' "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
}
# Configures a clang 16 build directory.
configure_clang() {
  local dir=$1; shift
  forget_other_compiler "$dir"
  CC=clang-16 CXX=clang++-16 cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

begin_stage "formatting (clang-format-16 with .clang-format)"
mapfile -t sources < <(find src tests bench fuzz -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort)
clang-format-16 --dry-run --Werror "${sources[@]}"

begin_stage "normal build: library, tests, benchmarks"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELMORA_BUILD_TESTS=ON -DVELMORA_BUILD_BENCH=ON >/dev/null
cmake --build build/release -j "$jobs"
begin_stage "normal build: tests"
run_tests build/release

begin_stage "AddressSanitizer + UndefinedBehaviorSanitizer build (clang 16, fuzz targets too)"
configure_clang build/asan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON \
  -DVELMORA_BUILD_BENCH=OFF
cmake --build build/asan -j "$jobs"
begin_stage "AddressSanitizer + UndefinedBehaviorSanitizer tests"
run_tests build/asan

begin_stage "ThreadSanitizer build (clang 16) and tests (tests labelled Concurrent)"
# The normal build's CTest knows which test programs hold tests labelled
# Concurrent; only those are built again under ThreadSanitizer.
mapfile -t tsan_targets < <(cd build/release && ctest -N -V -L Concurrent \
  | sed -n 's|^.*Test command: \([^ ]*\).*$|\1|p' | xargs -r -n1 basename | sort -u)
if [ "${#tsan_targets[@]}" -eq 0 ]; then
  echo "no concurrent tests"
else
  configure_clang build/tsan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_TSAN=ON -DVELMORA_BUILD_BENCH=OFF
  cmake --build build/tsan -j "$jobs" --target "${tsan_targets[@]}"
  run_tests build/tsan -L Concurrent
fi

begin_stage "libFuzzer targets: runs"
VELMORA_FUZZ_BUILD=build/asan VELMORA_FUZZ_JOBS="$jobs" VELMORA_FUZZ_WALL=90 bash scripts/fuzz.sh

begin_stage "x86 build: library, program, library tests (clang 16 -m32)"
forget_other_compiler build/x86
cmake -S . -B build/x86 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i386-linux-gnu.cmake \
      -DVELMORA_BUILD_BENCH=OFF -DVELMORA_BUILD_GUI_TESTS=OFF >/dev/null
cmake --build build/x86 -j "$jobs"
begin_stage "x86 tests (natively, or under qemu-i386 less NoEmulator), installed launcher"
x86_status=0
run_tests build/x86 -LE NoEmulator || x86_status=$?
bash scripts/check-install.sh build/release build/x86 || x86_status=$?
[ "$x86_status" -eq 0 ]
