#!/usr/bin/env bash
# Builds the libFuzzer targets under fuzz/ with clang 16 (coverage, address
# and undefined-behaviour checks, -O1) in build/fuzz, or takes them from the
# clang build named by VELMORA_FUZZ_BUILD (scripts/test.sh passes its
# sanitizer build, which holds them), then for each target:
#   1. runs every saved reproducer under fuzz/regressions/<target>/ once;
#   2. writes fresh seeds with the target's own writers and fuzzes for a
#      short fixed time (VELMORA_FUZZ_SECONDS, 10 by default).
# Targets run side by side, VELMORA_FUZZ_JOBS at a time (one per core).
# VELMORA_FUZZ_WALL bounds the fuzzing's wall time in seconds instead: each
# target then fuzzes for that share of it its core gets (at least 3 s, at
# most VELMORA_FUZZ_SECONDS). scripts/test.sh gives 90: on two cores the 34
# targets' 10 s each took 3 minutes of the run.
# A crash, a hang (10 s per input), a sanitizer report or a broken property
# fails the script, after every target has run. A table of executions per
# second and coverage per target ends the output. New crash inputs are kept
# in build/fuzz/work/<target>/artifacts/ to be saved as reproducers.
#
# Usage: scripts/fuzz.sh [target...]   (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${VELMORA_FUZZ_SECONDS:-10}"
jobs="${VELMORA_FUZZ_JOBS:-$(nproc)}"
build="${VELMORA_FUZZ_BUILD:-build/fuzz}"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
if [ -z "${VELMORA_FUZZ_BUILD:-}" ]; then
  CC=clang-16 CXX=clang++-16 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_FUZZ=ON \
    -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF -DVELMORA_BUILD_GUI=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1:quarantine_size_mb=64"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for s in /usr/lib/llvm-16/bin/llvm-symbolizer "$(command -v llvm-symbolizer || true)"; do
  if [ -n "$s" ] && [ -x "$s" ]; then export ASAN_SYMBOLIZER_PATH="$s"; break; fi
done

if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x \
                           -printf '%f\n' | sed 's/^fuzz_//' | sort)
fi
if [ -n "${VELMORA_FUZZ_WALL:-}" ] && [ "${#targets[@]}" -gt 0 ]; then
  share=$((VELMORA_FUZZ_WALL * jobs / ${#targets[@]}))
  seconds=$((share < 3 ? 3 : (share < seconds ? share : seconds)))
  echo "fuzzing $seconds s per target (${#targets[@]} targets, $jobs at once)"
fi

# One target's regressions and fuzzing; its report goes to $work/report and
# its verdict to $work/status ("ok <summary line>" or "failed <reason>").
run_target() {
  local name=$1
  local bin="$build/fuzz/fuzz_$name"
  # Absolute paths: a target may work in a directory of its own.
  local work="$PWD/$build/work/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  exec >"$work/report" 2>&1
  echo "== fuzz_$name"

  local regressions="$PWD/fuzz/regressions/$name"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    if ! "$bin" -timeout=10 -artifact_prefix="$work/artifacts/" "$regressions"/* >"$work/regressions.log" 2>&1; then
      echo "fuzz_$name: a saved reproducer fails:"
      tail -n 60 "$work/regressions.log"
      echo "failed $name (reproducer)" >"$work/status"
      return
    fi
    echo "$(ls "$regressions" | wc -l) reproducers pass"
  fi

  VELMORA_FUZZ_SEEDS="$work/seeds" "$bin" 2>/dev/null
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$work/artifacts/" "$work/corpus" "$work/seeds" >"$work/fuzz.log" 2>&1; then
    echo "fuzz_$name: failed; input kept in $work/artifacts/"
    grep -v -E '^#[0-9]+.*(NEW|REDUCE|pulse)' "$work/fuzz.log" | tail -n 80
    echo "failed $name" >"$work/status"
    return
  fi
  local last cov ft execs runs
  last=$(grep -E '^#[0-9]+' "$work/fuzz.log" | tail -n 1)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
  execs=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$work/fuzz.log")
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$work/fuzz.log")
  printf 'ok %-16s %10s %10s %8s %8s\n' "$name" "$runs" "$execs" "$cov" "$ft" >"$work/status"
}

# Each fuzzer runs on one core for its fixed time, so the targets run side by
# side, as many at once as there are jobs; reports print in target order.
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$name" &
done
wait

failed=()
summary=()
for name in "${targets[@]}"; do
  work="$build/work/$name"
  cat "$work/report" 2>/dev/null || echo "fuzz_$name: no report"
  verdict=$(cat "$work/status" 2>/dev/null || echo "failed $name (no verdict)")
  case "$verdict" in
    ok\ *) summary+=("${verdict#ok }") ;;
    *) failed+=("${verdict#failed }") ;;
  esac
done

echo
printf '%-16s %10s %10s %8s %8s\n' target runs exec/s cov ft
for line in "${summary[@]}"; do echo "$line"; done
if [ "${#failed[@]}" -ne 0 ]; then
  echo "fuzzing failed: ${failed[*]}"
  exit 1
fi
