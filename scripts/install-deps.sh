#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with.
# Idempotent: only missing packages are installed, and the package lists are
# refreshed once, only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  # Boost's headers, and the two compiled libraries the core links.
  libboost1.81-dev
  libboost-program-options1.81-dev libboost-iostreams1.81-dev
  libeigen3-dev nlohmann-json3-dev
  libmatio-dev libhdf5-dev zlib1g-dev libbz2-dev libpcap-dev
  # Bluetooth LE over BlueZ (sd-bus); the tests run a private bus daemon.
  libsystemd-dev dbus-daemon
  libgtest-dev libgmock-dev libbenchmark-dev
  gzip bzip2
  clang-format-16
  # The build measurements (scripts/measure-build.sh) read CPU times with it.
  time

  # The raw Ethernet tests make a network namespace with a veth pair ("ip").
  iproute2
  python3 python3-pandas locales
  # Independent readers of MAT files in the tests (h5py for 7.3; scipy's
  # run-time libraries, see below, for version 5).
  python3-numpy python3-h5py
  python3-decorator libblas3 liblapack3 libgfortran5 liblbfgsb0

  # Benchmark only: the FFT benchmark compares against it; the library never links it.
  libfftw3-dev

  clang-16 libclang-rt-16-dev llvm-16

  # The GUI program (wxWidgets 3.2 on GTK 3, its web view for the map, OpenGL
  # through Mesa) and its tests under a virtual X server.
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libgl1-mesa-dri xvfb xauth
  # The plots fill their curves' columns straight into Cairo's image surface.
  libcairo2-dev
  # The map page's Leaflet, copied into the resource archive.
  libjs-leaflet
  # The tracker's 3D view: projection, camera and un-projection from GLU.
  libglu1-mesa-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
else
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The log file tests run with a decimal-comma locale (as a GUI toolkit sets
# it) to show that numbers keep the "C" conventions.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "install-deps: generating the de_DE.UTF-8 locale"
  $SUDO sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

# Debian's python3-scipy, the independent reader of version 5 MAT files in the
# tests. Installing it through apt would pull in libboost1.74-dev (through
# python3-pythran, a compiler scipy does not need to read files), which
# conflicts with libboost1.81-dev; so the package is unpacked into its own
# directory instead, its run-time libraries installed above. The tests put
# this directory on PYTHONPATH.
SCIPY_DIR=/opt/velmora/python3-scipy
if [ ! -d "$SCIPY_DIR/usr/lib/python3/dist-packages/scipy/io" ]; then
  work=$(mktemp -d)
  chmod 777 "$work"  # apt downloads as its own user
  if ! (cd "$work" && apt-get download -qq python3-scipy); then
    $SUDO apt-get update -qq
    (cd "$work" && apt-get download -qq python3-scipy)
  fi
  $SUDO mkdir -p "$SCIPY_DIR"
  $SUDO dpkg-deb -x "$work"/python3-scipy_*.deb "$SCIPY_DIR"
  rm -rf "$work"
  echo "install-deps: python3-scipy unpacked into $SCIPY_DIR"
fi
