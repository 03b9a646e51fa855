#!/usr/bin/env bash
# Builds the player and plays the sample demo: in a window where a display
# exists, headless (30 frames per second, ended after the demo) otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target demoplayer
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export DEMOPLAYER_HEADLESS=1 DEMOPLAYER_FPS="${DEMOPLAYER_FPS:-30}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
  export DEMOPLAYER_FRAMES="${DEMOPLAYER_FRAMES:-3000}"
  echo "No display found: playing headless; the log is demos/sample/logfile.txt"
fi
status=0
./build/demoplayer demos/sample || status=$?
tail -n 8 demos/sample/logfile.txt
exit $status
