#!/usr/bin/env bash
# Builds the player twice, a normal build and one with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite on both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh tests
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMOPLAYER_TESTS=ON -DDEMOPLAYER_BENCH=ON
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDEMOPLAYER_SANITIZE=ON -DDEMOPLAYER_TESTS=ON -DDEMOPLAYER_BENCH=OFF
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")
