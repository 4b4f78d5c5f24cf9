#!/usr/bin/env bash
# Measures the cost of building from a fresh clone of the committed tree,
# without a warm compiler cache, as the README reports it:
#   user     scripts/build.sh with the compiler cache disabled: wall time
#   release  the optimised build of library, program, tests and benchmarks
#            with the cache disabled: wall time, the sum of its compile and
#            link steps' wall times (from .ninja_log), per folder, with
#            the slowest steps, and the CPU time the build's processes used,
#            also per step (user and system time of each compile and link,
#            per folder, with the costliest steps and their peak memory)
#   test     scripts/test.sh with a new, empty compiler cache; give JOBS and
#            pin the cores from outside, e.g.
#            JOBS=2 taskset -c 0,1 scripts/measure-build.sh test
# JOBS sets the release build's parallel jobs too (default: every core): on a
# machine others are using, fewer jobs than cores keep the build's batches
# from competing for memory and caches, which inflates their CPU time.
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
# Wall times: on a busy machine they grow with its load, far beyond the
# steps' CPU time (step_cpu), which is the figure to compare.
print(f"wall time of the compile and link steps, summed: {sum(steps.values()) / 60000:.1f} minutes in {len(steps)} steps")
for folder, ms in by_folder.most_common():
    print(f"  {folder:8s} {ms / 60000:6.1f}")
print("slowest steps:")
for output, ms in sorted(steps.items(), key=lambda s: -s[1])[:8]:
    print(f"  {ms / 1000:6.1f} s  {output}")
PY
}

step_cpu() {
  python3 - "$1" <<'PY'
import collections, sys
cpu = {}
memory = {}
for line in open(sys.argv[1]):
    fields = line.split(maxsplit=3)
    # time(1) writes a line of its own before a failed step's figures.
    if len(fields) != 4 or not fields[2].isdigit():
        continue
    user, system, kilobytes, output = fields
    output = output.strip()
    cpu[output] = float(user) + float(system)
    memory[output] = int(kilobytes)
by_folder = collections.Counter()
for output, seconds in cpu.items():
    by_folder["links" if not output.endswith(".o") else output.split("/")[0]] += seconds
print(f"CPU time of the compile and link steps: {sum(cpu.values()) / 60:.1f} CPU-minutes")
for folder, seconds in by_folder.most_common():
    print(f"  {folder:8s} {seconds / 60:6.1f}")
print(f"peak memory of one step: {max(memory.values()) / 1048576:.1f} GB; costliest steps:")
for output, seconds in sorted(cpu.items(), key=lambda s: -s[1])[:8]:
    print(f"  {seconds:6.1f} s  {memory[output] / 1048576:4.1f} GB  {output}")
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
    # Each compile and link runs under time(1), which appends its CPU time,
    # peak memory and output to steps.txt: on a loaded machine the steps'
    # wall times in .ninja_log grow with the load, their CPU time far less.
    {
      echo '#!/usr/bin/env bash'
      echo 'output=""; previous=""'
      echo 'for arg in "$@"; do [ "$previous" = "-o" ] && output=$arg; previous=$arg; done'
      echo "exec /usr/bin/time -a -o '$work/steps.txt' -f \"%U %S %M \$output\" \"\$@\""
    } > "$work/step-time"
    chmod +x "$work/step-time"
    launcher="$work/step-time"
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DVELMORA_BUILD_TESTS=ON -DVELMORA_BUILD_BENCH=ON \
          -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_C_COMPILER_LAUNCHER="$launcher" \
          -DCMAKE_CXX_LINKER_LAUNCHER="$launcher" -DCMAKE_C_LINKER_LAUNCHER="$launcher" >/dev/null
    start=$SECONDS
    # The machine's load beside the figures: other work on it inflates them.
    read -r load_start _ < /proc/loadavg
    # The CPU time of every process the build ran (user and system), beside
    # the steps' wall times that .ninja_log keeps: on a busy machine the
    # steps' wall times grow, their CPU time much less.
    CCACHE_DISABLE=1 /usr/bin/time -f "%U %S" -o cpu.txt \
      cmake --build build/release -j "${JOBS:-$(nproc)}" >/dev/null
    read -r load_end _ < /proc/loadavg
    echo "release build: $((SECONDS - start)) s wall, ${JOBS:-$(nproc)} jobs on $(nproc) cores," \
         "load average $load_start at the start, $load_end at the end"
    read -r user sys < cpu.txt
    echo "CPU time of the build: $(python3 -c "print(f'{($user + $sys) / 60:.1f}')") CPU-minutes"
    ninja_cost build/release
    step_cpu "$work/steps.txt"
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
