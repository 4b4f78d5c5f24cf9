#!/usr/bin/env bash
# Runs one test program (and its arguments) on a virtual X server of its own,
# and exits with the program's status. The server picks a free display
# itself (-displayfd) and says which once it is ready: many GUI suites start
# at once, and xvfb-run -a, which picks a display by probing lock files, let
# two suites starting together take the same one (the second then failed
# with "Authorization required"). Local clients need no cookie.
set -u
dir=$(mktemp -d)
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 +extension GLX \
  3>"$dir/display" >"$dir/server.log" 2>&1 &
server=$!
# The server writes its display number when it is ready; a server that ends
# first closes the pipe with nothing written.
display=""
read -r display <"$dir/display" || true
if [ -z "$display" ]; then
  echo "run-with-xvfb.sh: the virtual X server did not start:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
