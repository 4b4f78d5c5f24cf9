# Sourced by the scripts that start the demo node (run.sh,
# measure-demo-idle.sh), from the checkout's root.
#
# start_demo_node OUTPUT LINK [OPTION...] starts
# build/release/tools/velmora_demo_node with the options and the link path,
# its output in OUTPUT, and returns once it has printed its link (the path of
# its pseudo-terminal) on OUTPUT's first line. When the sourcing script exits,
# the demo node is stopped and the paths in the array demo_cleanup removed.
demo_cleanup=()
start_demo_node() {
  local output=$1 link=$2
  shift 2
  build/release/tools/velmora_demo_node "$@" "$link" >"$output" &
  demo_pid=$!
  trap stop_demo_node EXIT
  for _ in $(seq 100); do
    [ -s "$output" ] && return 0
    kill -0 "$demo_pid" 2>/dev/null || { echo "the demo node did not start" >&2; exit 1; }
    sleep 0.1
  done
  echo "the demo node did not print its link" >&2
  exit 1
}
stop_demo_node() {
  kill "$demo_pid" 2>/dev/null || true
  wait "$demo_pid" 2>/dev/null || true
  rm -rf "${demo_cleanup[@]}"
}
