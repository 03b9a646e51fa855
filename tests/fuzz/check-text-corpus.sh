#!/usr/bin/env bash
# Fails unless the committed seeds of the text reader fuzzers are the ones
# make-text-corpus.sh makes now (a change to what they come from needs them
# made again):
#   tests/fuzz/check-text-corpus.sh build
set -euo pipefail
build=${1:?usage: check-text-corpus.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
bash "$here/make-text-corpus.sh" "$build" "$fresh" >/dev/null
for seeds in config script zip; do
  diff -r -a "$here/corpus/$seeds" "$fresh/corpus/$seeds" || {
    echo "tests/fuzz/corpus/$seeds is not what tests/fuzz/make-text-corpus.sh makes: run it again" >&2
    exit 1
  }
done
echo "the text fuzzers' seeds are the ones make-text-corpus.sh makes"
