#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with.
# Idempotent: only missing packages are installed, and the package lists are
# refreshed once, only when something is missing.
#
# --x86 adds what the x86 (32-bit) build needs (cmake/toolchains/
# i386-linux-gnu.cmake): the i386 architecture, gcc's 32-bit multilib, the
# user-mode emulator the x86 tests run under, and the i386 packages of what
# the project links. See x86_packages below for what that changes.
set -euo pipefail

x86=0
for arg in "$@"; do
  case "$arg" in
    --x86) x86=1 ;;
    *) echo "install-deps: unknown option $arg (known: --x86)" >&2; exit 2 ;;
  esac
done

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

# The x86 build's packages. Debian's "Multi-Arch: same" libraries must have
# one version in both architectures, so installing the i386 twins first
# upgrades about 80 installed amd64 packages (libc6 among them) to the point
# release of the i386 ones: that is expected, and the x86-64 build goes on
# with them. Eigen and nlohmann-json are architecture-free headers: the
# amd64 ones serve. matio is taken apart: libmatio-dev:i386 needs
# libhdf5-dev:i386, which cannot stand beside the amd64 one (installing it
# would remove libmatio-dev, libhdf5-dev and hdf5-helpers). The x86 build
# takes the (identical, 1.5.23) headers of the amd64 libmatio-dev and links
# the run-time library of libmatio11:i386; the toolchain file writes the
# pkg-config file for that. Benchmarks and fuzz targets stay x86-64 only.
x86_packages=(
  g++-multilib
  # The x86 tests run under user-mode emulation: these machines do not run
  # i386 programs themselves.
  qemu-user
  libboost1.81-dev:i386
  libboost-program-options1.81-dev:i386 libboost-iostreams1.81-dev:i386
  zlib1g-dev:i386 libbz2-dev:i386 libpcap-dev:i386
  # sd-bus is linked publicly; libpcap0.8 is opened at run time.
  libsystemd-dev:i386
  libcurl4-openssl-dev:i386 libssl-dev:i386
  # tests/support links GoogleMock.
  libgtest-dev:i386 libgmock-dev:i386
  libmatio11:i386
  # The GUI program (brings GL and GLU) and Mesa's drivers for its tests.
  libwxgtk3.2-dev:i386 libwxgtk-webview3.2-dev:i386 libgl1-mesa-dri:i386
  # The plots draw into Cairo image surfaces.
  libcairo2-dev:i386
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

lists_refreshed=0
if [ "$x86" -eq 1 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "install-deps: adding the i386 architecture"
    $SUDO dpkg --add-architecture i386
    $SUDO apt-get update -qq
    lists_refreshed=1
  fi
  packages+=("${x86_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
else
  echo "install-deps: installing ${missing[*]}"
  if [ "$x86" -eq 1 ]; then
    echo "install-deps: the i386 packages upgrade installed amd64 packages to the point release" \
         "of their i386 twins (one version in both architectures)"
  fi
  export DEBIAN_FRONTEND=noninteractive
  if [ "$lists_refreshed" -eq 0 ]; then $SUDO apt-get update -qq; fi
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
