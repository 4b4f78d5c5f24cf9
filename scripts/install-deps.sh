#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with.
# Idempotent: only missing packages are installed, and the package lists are
# refreshed once, only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libboost1.81-dev
  libboost-program-options1.81-dev libboost-iostreams1.81-dev
  libboost-thread1.81-dev libboost-filesystem1.81-dev
  libboost-date-time1.81-dev libboost-chrono1.81-dev libboost-system1.81-dev
  libeigen3-dev nlohmann-json3-dev
  libmatio-dev libhdf5-dev zlib1g-dev libbz2-dev libpcap-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-16 libclang-rt-16-dev llvm-16
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
