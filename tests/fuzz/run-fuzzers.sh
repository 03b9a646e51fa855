#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build (see CMakeLists.txt here), or the
# ones named, for a few seconds each on a scratch copy of its seeds, with its
# dictionary where it has one, so that nothing it finds is written into the
# tree:
#   tests/fuzz/run-fuzzers.sh build-fuzz [SECONDS [TARGET...]]
#   tests/fuzz/run-fuzzers.sh build-fuzz 120 gif script
# Each folder of corpus/ is the seeds of the target of its name. Fails if a
# target is missing or a run fails; a failing run's input and log are kept
# in the scratch folder it names. The text targets make their working folder
# in that scratch folder too (TMPDIR): a run that ends normally removes it
# itself, and after a crash it stays there beside the log and the input.
set -euo pipefail
usage="usage: run-fuzzers.sh BUILD_DIR [SECONDS [TARGET...]]"
build=$(realpath "${1:?$usage}")
seconds=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
names=("${@:3}")
if [ ${#names[@]} -eq 0 ]; then
  for seeds in "$here"/corpus/*/; do names+=("$(basename "$seeds")"); done
fi

# Every target built has seeds, so none is left out here.
for program in "$build"/tests/fuzz/fuzz_*; do
  [ -e "$program" ] || continue
  [ -d "$here/corpus/$(basename "$program" | sed 's/^fuzz_//')" ] || {
    echo "run-fuzzers: $(basename "$program") has no seeds in tests/fuzz/corpus" >&2
    exit 1
  }
done

failed=0
for name in "${names[@]}"; do
  seeds="$here/corpus/$name/"
  [ -d "$seeds" ] || {
    echo "run-fuzzers: no target $name (its seeds would be in tests/fuzz/corpus/$name)" >&2
    exit 2
  }
  program="$build/tests/fuzz/fuzz_$name"
  case $name in
    script | ase_scene) dict=(-dict="$here/$name.dict") ;;
    3d | asc | ase | msh) dict=(-dict="$here/mesh.dict") ;;
    *) dict=() ;;
  esac
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/fuzz_$name.XXXXXX")
  mkdir "$scratch/corpus" "$scratch/found"
  cp -R "$seeds." "$scratch/corpus"
  # A fixed seed makes a failing run one that the same command repeats.
  if [ -x "$program" ] &&
    TMPDIR="$scratch" "$program" "${dict[@]}" -seed=1 -max_total_time="$seconds" -close_fd_mask=1 \
      -artifact_prefix="$scratch/found/" "$scratch/corpus" >"$scratch/log" 2>&1; then
    echo "fuzz_$name: $(grep -o 'Done [0-9]* runs' "$scratch/log" | sed 's/Done //') in ${seconds} s"
    rm -rf "$scratch"
  else
    failed=$((failed + 1))
    [ -x "$program" ] || echo "run-fuzzers: $program was not built" >"$scratch/log"
    tail -n 30 "$scratch/log"
    echo "fuzz_$name FAILED: its log and input are in $scratch" >&2
  fi
done
[ "$failed" -eq 0 ]
