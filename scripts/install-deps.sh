#!/usr/bin/env bash
# Installs, from Debian 12 packages, everything the player, its tests and its
# benchmarks need. Run as root; does nothing when all packages are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libopenmpt-dev libmpg123-dev libjpeg62-turbo-dev libjpeg-turbo-progs
  libminizip-dev zlib1g-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev libopencv-imgproc-dev libosmesa6-dev libeigen3-dev
  libassimp-dev
  lame netpbm imagemagick clang zip
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: these packages are missing; run this script as root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
