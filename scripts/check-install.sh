#!/usr/bin/env bash
# Installs the x86-64 build and the x86 build into one folder (cmake
# --install of each, in both orders) and checks what a user starts there:
# the files, the x86-64 build's launcher, `velmorastudio --help` becoming
# velmorastudio64, and under a 32-bit personality (`setarch i686`)
# velmorastudio32, which prints the help on a machine that runs i386
# programs and elsewhere ends the launcher with 255 and no output. An
# installed velmorastudio32 prints its help under the emulator (its library
# found beside it), and a folder of the x86 build alone takes that build's
# launcher. The GUI programs run on a virtual display.
# Usage: scripts/check-install.sh [x86-64 build folder] [x86 build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/release}
x86=${2:-build/x86}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {
  local what=$1; shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "install check failed: $what" >&2
  fi
}

# ELF class of a file: 1 for 32-bit, 2 for 64-bit.
elf_class() { od -An -tu1 -j4 -N1 "$1" | tr -d ' '; }
# Runs a command on a display of its own and gives the command's own exit
# status: xvfb-run's (5 when it could not remove its temporary folder, as
# when another display came and went beside it) must not stand in for it.
on_display() {
  local status_file="$work/display-status"
  rm -f "$status_file"
  xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" \
    sh -c '"$@"; echo $? >"$0"' "$status_file" "$@" || true
  [ -s "$status_file" ] || { echo "the command did not run on a display: $*" >&2; return 125; }
  return "$(cat "$status_file")"
}
# Runs a command, keeping its output in $work/out; true when it exits with
# the status given.
exits_with() {
  local status=$1; shift
  local got=0
  "$@" >"$work/out" 2>&1 || got=$?
  [ "$got" -eq "$status" ] || { echo "exit status $got, not $status: $*" >&2; return 1; }
}
prints_help() { grep -q '^Allowed options:' "$work/out"; }
prints_nothing() { [ ! -s "$work/out" ]; }

files=(velmorastudio velmorastudio64 velmorastudio32 libvelmora64.so libvelmora32.so velmora.xrs
       TarsynMini.obj Tarsyn-V.obj)
for order in "x86 first" "x86-64 first"; do
  folder="$work/${order// /-}"
  if [ "$order" = "x86 first" ]; then
    cmake --install "$x86" --prefix "$folder" >/dev/null
    cmake --install "$native" --prefix "$folder" >/dev/null
  else
    cmake --install "$native" --prefix "$folder" >/dev/null
    cmake --install "$x86" --prefix "$folder" >/dev/null
  fi
  for f in "${files[@]}"; do check "$order: $f installed" test -f "$folder/$f"; done
  check "$order: the launcher is the x86-64 build's" test "$(elf_class "$folder/velmorastudio")" = 2
  check "$order: velmorastudio --help runs velmorastudio64" \
    exits_with 1 on_display "$folder/velmorastudio" --help
  check "$order: ... and prints its help" prints_help
done

# Does this machine run i386 programs itself?
echo 'int main(void) { return 0; }' | gcc -m32 -x c - -o "$work/probe32"
if "$work/probe32" 2>/dev/null; then
  check "setarch i686 velmorastudio --help runs velmorastudio32" \
    exits_with 1 on_display setarch i686 "$folder/velmorastudio" --help
  check "... and prints its help" prints_help
else
  check "setarch i686 velmorastudio --help: 255 where no i386 program runs" \
    exits_with 255 setarch i686 "$folder/velmorastudio" --help
  check "... and no output" prints_nothing
fi
check "the installed velmorastudio32 --help under qemu-i386" \
  exits_with 1 on_display qemu-i386 -L / "$folder/velmorastudio32" --help
check "... prints its help" prints_help

only32="$work/x86-only"
cmake --install "$x86" --prefix "$only32" >/dev/null
check "a folder of the x86 build alone takes its launcher" \
  test "$(elf_class "$only32/velmorastudio")" = 1

echo "install check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
