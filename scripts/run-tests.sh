#!/usr/bin/env bash
# Builds the player twice, a normal build (RelWithDebInfo, which is -O3 with
# line tables: the optimization of a Release build) and a Debug one with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs the whole test
# suite on both; between them builds the fuzz targets with clang and runs
# each for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh tests
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMOPLAYER_TESTS=ON -DDEMOPLAYER_BENCH=ON
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")
# ctest gives every test its own process; each program is also run whole in
# one process, in a shuffled order, so a test that leans on what another left
# behind fails here too. The order is fixed (seed 1) so every run of this
# command sees the same one; DEMOPLAYER_TEST_SEED=N tries another.
seed="${DEMOPLAYER_TEST_SEED:-1}"
echo "Each test program whole, shuffled with --gtest_random_seed=$seed"
for program in build/tests/*_tests; do
  (cd build/tests && "./$(basename "$program")" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1)
done

# The fuzz targets (tests/fuzz), so that a change that breaks one fails here.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DDEMOPLAYER_FUZZ=ON -DDEMOPLAYER_TESTS=OFF -DDEMOPLAYER_BENCH=OFF
cmake --build build-fuzz -j "$jobs" --target fuzzers
bash tests/fuzz/run-fuzzers.sh build-fuzz 3

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDEMOPLAYER_SANITIZE=ON -DDEMOPLAYER_TESTS=ON -DDEMOPLAYER_BENCH=OFF
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")
