#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
# Safe to run any number of times: it only calls apt-get when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang-format python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev
  liblua5.1-0-dev
  zlib1g-dev libminizip-dev
  libdevil-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  libopenal-dev libsndfile1-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  ffmpeg
  xvfb xauth
  libfreetype-dev fonts-dejavu-core
  # the reliable UDP transport of network play
  libenet-dev
  # the online service on loopback (tools/online/stack.sh) and its clients
  prosody coturn nginx-light postgresql
  libstrophe-dev libcurl4-openssl-dev libpq-dev libssl-dev
  # the online test behind a NAT of network namespaces
  iproute2 nftables
  # sanitizer and fuzz builds: clang, its sanitizer and libFuzzer runtimes, the symbolizer
  clang libclang-rt-14-dev llvm
  # the instruction counts of tools/bench.sh --instructions
  valgrind
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
# No packaged daemon may start during the install: our own instances run on
# loopback ports of their own. A policy-rc.d refusing every start is put in
# place for the apt run when the machine has none.
POLICY=/usr/sbin/policy-rc.d
OWN_POLICY=0
if [ ! -e "$POLICY" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$POLICY" >/dev/null
  $SUDO chmod 755 "$POLICY"
  OWN_POLICY=1
fi
cleanup_policy() { if [ "$OWN_POLICY" = 1 ]; then $SUDO rm -f "$POLICY"; fi; }
trap cleanup_policy EXIT
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
