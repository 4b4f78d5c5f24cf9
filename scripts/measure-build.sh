#!/usr/bin/env bash
# Measures the cost of building from a fresh clone of the committed tree,
# without a warm compiler cache, as the README reports it:
#   user     scripts/build.sh with the compiler cache disabled: wall time
#   release  the optimised build of library, program, tests and benchmarks
#            with the cache disabled: wall time, the sum of its compile and
#            link steps in CPU-minutes (from .ninja_log), per folder, with
#            the slowest steps, and the CPU time the build's processes used
#   test     scripts/test.sh with a new, empty compiler cache; give JOBS and
#            pin the cores from outside, e.g.
#            JOBS=2 taskset -c 0,1 scripts/measure-build.sh test
# The clone and its build go to a temporary directory, removed at the end.
# Usage: scripts/measure-build.sh user|release|test
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:?usage: scripts/measure-build.sh user|release|test}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q . "$work/velmora"
cd "$work/velmora"

ninja_cost() {
  python3 - "$1/.ninja_log" <<'PY'
import collections, sys
steps = {}
outputs = {}
for line in open(sys.argv[1]):
    if line.startswith("#"):
        continue
    start, end, _, output, command = line.rstrip("\n").split("\t")
    # One line per output: a step writing several files (the drawn images)
    # counts once, by its command; the last run of each command counts.
    steps[command] = int(end) - int(start)
    outputs[command] = output
steps = {outputs[c]: ms for c, ms in steps.items()}
by_folder = collections.Counter()
for output, ms in steps.items():
    by_folder["links" if not output.endswith(".o") else output.split("/")[0]] += ms
print(f"compile and link steps: {sum(steps.values()) / 60000:.1f} CPU-minutes in {len(steps)} steps")
for folder, ms in by_folder.most_common():
    print(f"  {folder:8s} {ms / 60000:6.1f}")
print("slowest steps:")
for output, ms in sorted(steps.items(), key=lambda s: -s[1])[:8]:
    print(f"  {ms / 1000:6.1f} s  {output}")
PY
}

case "$what" in
  user)
    start=$SECONDS
    CCACHE_DISABLE=1 bash scripts/build.sh
    echo "scripts/build.sh: $((SECONDS - start)) s wall on $(nproc) cores"
    ninja_cost build/release
    ;;
  release)
    bash scripts/install-deps.sh >/dev/null
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DVELMORA_BUILD_TESTS=ON -DVELMORA_BUILD_BENCH=ON >/dev/null
    start=$SECONDS
    # The CPU time of every process the build ran (user and system), beside
    # the steps' wall times that .ninja_log keeps: on a busy machine the
    # steps' wall times grow, their CPU time much less.
    CCACHE_DISABLE=1 /usr/bin/time -f "%U %S" -o cpu.txt \
      cmake --build build/release -j "$(nproc)" >/dev/null
    echo "release build: $((SECONDS - start)) s wall on $(nproc) cores"
    read -r user sys < cpu.txt
    echo "CPU time of the build: $(python3 -c "print(f'{($user + $sys) / 60:.1f}')") CPU-minutes"
    ninja_cost build/release
    ;;
  test)
    start=$SECONDS
    CCACHE_DIR="$work/ccache" bash scripts/test.sh
    echo "scripts/test.sh: $((SECONDS - start)) s wall, JOBS=${JOBS:-$(nproc)}"
    ;;
  *)
    echo "usage: scripts/measure-build.sh user|release|test" >&2
    exit 2
    ;;
esac
