#!/usr/bin/env bash
# Measures the GUI program's CPU and memory as a user runs it: the demo node
# behind a pseudo-terminal (as scripts/run.sh starts it), the program on a
# virtual display of its own, both pinned, the program to one core. After a
# settling time, `top` samples the program over the measuring window; each
# run prints the program's share of one core over that window and its
# resident memory at the window's start and end. Several runs end with their
# minimum, median and maximum.
#
# Usage: scripts/measure-cpu.sh [options]
#   --nodes N        demo nodes (default: the demo's own)
#   --rate HZ        samples per second of each demo node (default: the demo's)
#   --no-data        no demo node and no port: the program idle
#   --expert         expert user mode (--usermode 2)
#   --plots16        all sixteen plot cells shown (default: the default layout)
#   --size WxH       the main window's size (default: the store's, 1024x768)
#   --seconds S      the measuring window (default 60)
#   --settle S       seconds between start-up and the window (default 15)
#   --runs N         runs (default 3)
#   --core C         the program's core (default 2); the demo runs on C+1
#   --perf FILE      also record the GUI thread's profile over the window with
#                    perf (software clock, DWARF call graphs): FILE, FILE.2 ...
# VELMORA_DEMO_NODE names another demo program, VELMORA_PROGRAM another
# build of the program (to compare two trees under the same load: run them
# in turns, or at once on different cores); VELMORA_NO_BUILD=1 skips the
# build. JOBS sets the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

perf_file="" nodes="" rate="" nodata=0 expert=0 plots16=0 size="" seconds=60 settle=15 runs=3 core=2
while [ $# -gt 0 ]; do
  case $1 in
    --nodes) nodes=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --no-data) nodata=1; shift ;;
    --expert) expert=1; shift ;;
    --plots16) plots16=1; shift ;;
    --size) size=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --core) core=$2; shift 2 ;;
    --perf) perf_file=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

if [ "${VELMORA_NO_BUILD:-0}" != 1 ]; then
  bash scripts/install-deps.sh
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}" CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELMORA_BUILD_TESTS=ON -DVELMORA_BUILD_GUI=ON >/dev/null
  cmake --build build/release -j "${JOBS:-$(nproc)}" \
        --target velmorastudio64 velmora_demo_node velmora_demo_store >/dev/null
fi
demo_program=${VELMORA_DEMO_NODE:-build/release/tools/velmora_demo_node}
program_binary=${VELMORA_PROGRAM:-build/release/src/wx/velmorastudio64}

work=$(mktemp -d)
pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT

# The settings store of one run: the demo's link (unless idle), the layout
# and the window size.
make_store() {
  local store=$1 link=$2
  mkdir -p "$(dirname "$store")"
  if [ -n "$link" ]; then
    build/release/tools/velmora_demo_store "$store" "$link"
  else
    build/release/tools/velmora_demo_store "$store" "$work/no-link" >/dev/null
    sed -i -e '/^opened=1$/d' -e 's/^lastSelectedPort=.*/lastSelectedPort=/' "$store"
  fi
  python3 - "$store" "$plots16" "$size" <<'PY'
import re
import sys
path, plots16, size = sys.argv[1], sys.argv[2] == "1", sys.argv[3]
text = open(path).read()
if plots16:
    kinds = ["Acceleration", "Compass", "Gyroscope", "Acceleration"]
    for row in range(4):
        for column in range(4):
            cell = re.compile(r"(\[Default/Plot/%d_%d\]\ngraphTypeStr=)[^\n]*(\ngraphHidden=)\d"
                              % (row, column))
            text = cell.sub(r"\g<1>%s_%d_0__\g<2>0" % (kinds[row], column % 3), text)
if size:
    width, height = size.split("x")
    text = re.sub(r"\nwindowWidth=\d+", "\nwindowWidth=" + width, text)
    text = re.sub(r"\nwindowHeight=\d+", "\nwindowHeight=" + height, text)
open(path, "w").write(text)
PY
}

# %CPU of a process over `seconds`: top's second sample covers exactly the
# interval since its first.
cpu_over() {
  top -b -d "$seconds" -n 2 -p "$1" | awk -v pid="$1" '$1 == pid {cpu = $9} END {print cpu}'
}
rss_of() { awk '/^VmRSS/ {print int($2 / 1024)}' "/proc/$1/status"; }

results=()
for run in $(seq "$runs"); do
  link=""
  if [ "$nodata" = 0 ]; then
    link="$work/link-$run"
    demo_args=("$link")
    [ -n "$nodes" ] && demo_args+=(--nodes "$nodes")
    [ -n "$rate" ] && demo_args+=(--rate "$rate")
    taskset -c $((core + 1)) "$demo_program" "${demo_args[@]}" >"$work/demo-$run.out" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/demo-$run.out" ] && break; sleep 0.1; done
    [ -s "$work/demo-$run.out" ] || { echo "the demo node did not start" >&2; exit 1; }
  fi
  export XDG_CONFIG_HOME="$work/config-$run"
  make_store "$XDG_CONFIG_HOME/VelmoraStudio/VelmoraStudio.conf" "$link"
  Xvfb -displayfd 3 -screen 0 1920x1200x24 +extension GLX 3>"$work/display-$run" \
    >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display-$run" ] && break; sleep 0.1; done
  program_args=(--nosplash)
  [ "$expert" = 1 ] && program_args+=(--usermode 2)
  DISPLAY=":$(cat "$work/display-$run")" taskset -c "$core" \
    "$program_binary" "${program_args[@]}" >"$work/program-$run.log" 2>&1 &
  program=$!
  pids+=("$program")
  sleep "$settle"
  kill -0 "$program" || { echo "the program ended early" >&2; tail "$work/program-$run.log" >&2; exit 1; }
  rss_start=$(rss_of "$program")
  if [ -n "$perf_file" ]; then
    # The main thread's id is the program's: -t follows that thread alone.
    out=$perf_file
    [ "$run" -gt 1 ] && out="$perf_file.$run"
    perf record -q -e cpu-clock -F 997 --call-graph dwarf,16384 -t "$program" -o "$out" \
      -- sleep "$seconds" >/dev/null 2>&1 &
    pids+=($!)
  fi
  cpu=$(cpu_over "$program")
  rss_end=$(rss_of "$program")
  lines=$(wc -l <"$work/program-$run.log")
  echo "run $run: ${cpu} % of a core over ${seconds} s; RSS ${rss_start} -> ${rss_end} MiB; ${lines} console lines"
  results+=("$cpu")
  stop_all
done

printf '%s\n' "${results[@]}" | sort -g | awk '{v[NR] = $1} END {
  printf "CPU %% of a core: min %s, median %s, max %s (%d runs)\n", v[1], v[int((NR + 1) / 2)], v[NR], NR}'
