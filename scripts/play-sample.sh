#!/usr/bin/env bash
# Builds the player and plays the sample demo: in a window where a display
# exists, headless otherwise: then 30 frames per second on the virtual clock,
# one frame a second and the whole music captured under build/sample-capture/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh player
# A new build folder leaves out the tests and benchmarks: their packages come
# with scripts/run-tests.sh, which turns them on in the same folder.
options=()
[ -f build/CMakeCache.txt ] || options=(-DDEMOPLAYER_TESTS=OFF -DDEMOPLAYER_BENCH=OFF)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
cmake --build build -j "$(nproc)" --target demoplayer
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export DEMOPLAYER_HEADLESS=1 DEMOPLAYER_FPS="${DEMOPLAYER_FPS:-30}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
  export DEMOPLAYER_FRAMES="${DEMOPLAYER_FRAMES:-3000}"
  capture="$PWD/build/sample-capture"
  rm -rf "$capture"
  export DEMOPLAYER_CAPTURE="$capture" DEMOPLAYER_CAPTURE_EVERY="${DEMOPLAYER_CAPTURE_EVERY:-$DEMOPLAYER_FPS}"
  echo "No display found: playing headless; the log is demos/sample/logfile.txt"
fi
status=0
./build/demoplayer demos/sample || status=$?
tail -n 8 demos/sample/logfile.txt
if [ -n "${capture:-}" ]; then
  echo
  echo "Captured $(ls "$capture" | grep -c '^frame-') frames (one a second) and the music (audio.wav) in:"
  echo "  $capture"
fi
exit $status
