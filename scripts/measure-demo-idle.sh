#!/usr/bin/env bash
# The demo node's CPU while no program has its link open, as top reports it
# over one interval (60 s by default): builds the demo node, starts it
# (extra arguments go to it, e.g. --nodes 10 --rate 1000), plays a program
# that connects, reads the stream for two seconds and disconnects (a raw
# open of the link, as a serial port opens it), then lets top sample the
# demo over the interval and prints its %CPU of one core.
# SECONDS_IDLE sets the interval; JOBS the parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

interval=${SECONDS_IDLE:-60}
jobs=${JOBS:-$(nproc)}
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELMORA_BUILD_TESTS=ON >/dev/null
cmake --build build/release -j "$jobs" --target velmora_demo_node >/dev/null

work=$(mktemp -d)
link="$work/link"
source scripts/demo-node.sh
demo_cleanup=("$work")
start_demo_node "$work/out" "$link" "$@"
demo=$demo_pid

python3 - "$link" <<'PY'
import os, select, sys, time, tty
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
tty.setraw(fd)
received, end = 0, time.monotonic() + 2
while time.monotonic() < end:
    if select.select([fd], [], [], 0.2)[0]:
        received += len(os.read(fd, 65536))
os.close(fd)
print(f"connected for 2 s: {received} bytes received; disconnected")
if received == 0:
    sys.exit("the demo sent nothing while connected")
PY

# top's first report counts from the process start; the second covers the
# interval alone.
cpu=$(top -b -d "$interval" -n 2 -p "$demo" | awk -v pid="$demo" '$1 == pid { cpu = $9 } END { print cpu }')
echo "velmora_demo_node${*:+ $*} disconnected: ${cpu} % of one core over ${interval} s (top)"
