#!/usr/bin/env bash
# Installs, from Debian 12 packages, what one of the commands needs:
#   install-deps.sh player   what the player needs to build and run;
#   install-deps.sh tests    that, and what the tests, benchmarks and fuzzers add.
# Run as root; does nothing when all the packages are present.
set -euo pipefail

player_packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libopenmpt-dev libmpg123-dev libjpeg62-turbo-dev
  libminizip-dev zlib1g-dev libpng-dev libdeflate-dev
)
# GoogleTest; Google Benchmark and the benchmarks' peers (pixman, OpenCV's
# imgproc, Eigen, assimp, Mesa's OSMesa, giflib, SDL2_image, ffmpeg's libavcodec); the tools the tests make their files
# with (cjpeg and djpeg, lame, sox, netpbm, ImageMagick's convert, Info-ZIP's
# zip) and mpg123, the reference decoder the MP3 tests compare with; clang and
# its runtime (libFuzzer's and the sanitizers') for the fuzzers; python3 for
# the benchmark report, the fuzzers' seeds and a WAV file of the sound tests.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  libpixman-1-dev libopencv-imgproc-dev libeigen3-dev libassimp-dev libosmesa6-dev libgif-dev libsdl2-image-dev libavcodec-dev
  libjpeg-turbo-progs lame sox mpg123 netpbm imagemagick zip clang libclang-rt-14-dev python3
)

case "${1:-}" in
  player) packages=("${player_packages[@]}") ;;
  tests) packages=("${player_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: install-deps.sh player|tests" >&2
    exit 2
    ;;
esac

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
