#!/bin/sh
# Builds the JSON fuzz target with clang and runs it on the real service documents as its corpus.
# Usage: tests/fuzz/run.sh [seconds]   (default 600; work files under $QM_FUZZ_DIR, default /tmp/qm-json-fuzz)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
fixtures=${QM_REAL_FIXTURES:-$root/../shared/fixtures/real}
work=${QM_FUZZ_DIR:-/tmp/qm-json-fuzz}
seconds=${1:-600}

mkdir -p "$work/corpus" "$work/crashes"
find "$fixtures" -name '*.json' -exec cp {} "$work/corpus/" \;

clang++ -std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -include "$here/expected_shim.hpp" -I"$root" \
  "$here/json_fuzz.cpp" $(find "$root/core/json" -name '*.cpp') -lfmt -o "$work/json_fuzz"

exec "$work/json_fuzz" -max_total_time="$seconds" -max_len=65536 -artifact_prefix="$work/crashes/" "$work/corpus"
