#!/usr/bin/env bash
# Installs the dependencies, builds the GUI program, its launcher and the
# demo node, and starts the program through the launcher (with this
# script's arguments, unchanged) with live data and no hardware: the demo
# node (tools/DemoNode.cpp) streams a motion node and a data-acquisition node
# at 200 samples per second behind a pseudo-terminal, whose stable link path
# it prints. The program runs on a settings store of the demo's own, in which
# that link is saved as an open serial port and as the selected one, so the
# program reopens and shows it at start-up. The demo node ends when the
# program does. JOBS sets the parallel jobs (default: every core);
# DEMO_OPTIONS the demo node's options (e.g. "--nodes 10 --rate 1000").
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=${JOBS:-$(nproc)}
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
# The demo node is built from the test kit, so the tests are configured too
# (only the programs are built).
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELMORA_BUILD_TESTS=ON -DVELMORA_BUILD_GUI=ON >/dev/null
cmake --build build/release -j "$jobs" --target velmorastudio64 velmorastudio velmora_demo_node \
  velmora_demo_store

runtime=${XDG_RUNTIME_DIR:-/tmp}
link="$runtime/velmora-demo-node-$(id -u)"
output=$(mktemp)
source scripts/demo-node.sh
demo_cleanup=("$output")
# shellcheck disable=SC2086  # the options are words
start_demo_node "$output" "$link" ${DEMO_OPTIONS:-}
echo "Demo node streaming on $(head -n1 "$output")"

# The demo's settings store: the link saved as opened and last selected.
export XDG_CONFIG_HOME="$runtime/velmora-demo-config-$(id -u)"
mkdir -p "$XDG_CONFIG_HOME/VelmoraStudio"
build/release/tools/velmora_demo_store "$XDG_CONFIG_HOME/VelmoraStudio/VelmoraStudio.conf" \
  "$(head -n1 "$output")"

# Without a display (a server or a container) the program runs on a virtual
# one.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" build/release/src/wx/velmorastudio "$@"
else
  build/release/src/wx/velmorastudio "$@"
fi
