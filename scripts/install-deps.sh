#!/usr/bin/env bash
# Brings the build and test dependencies onto a Debian 12 machine.
set -euo pipefail
packages=(
  build-essential cmake pkg-config python3 ninja-build lld
  libjsoncpp-dev libtinyxml2-dev libeasyloggingpp-dev libpoco-dev libyuv-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libegl-dev libgles-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  libgtk-3-dev libwebkit2gtk-4.1-dev xvfb xauth fonts-dejavu-core
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  clang libclang-rt-14-dev
  openssl libssl-dev
  poppler-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
