#!/bin/sh
# Compares install_version of a version with 3000 asset objects (libraries, game jar, asset index
# and objects, natives, a Java runtime) with download_all of the same files alone, both against a
# local nginx on a loopback port. Goal: the install costs at most 10 % more wall time.
# Usage: bench/install/run.sh [build folder]   (default: build; both drivers must be built)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
install_driver="$build/bench/install/qm_bench_install"
download_driver="$build/bench/download/qm_bench_download"
fixtures="$here/../../../shared/fixtures/real/mojang"
figures="$here/../figures.py"
runs=${RUNS:-10}
. "$here/../nginx.sh"
bench_setup nginx hyperfine curl python3 "$install_driver" "$download_driver"
echo "generating version 1.20.1 with 3000 asset objects ..."
mkdir -p "$work/www"
python3 "$here/make_version.py" "$fixtures/1.20.1.json" "$fixtures/assets-index-5.json" 3000 \
  "$work/www" "$nginx_base" "$work"
start_nginx "$work" "$work/www"
files=$(wc -l <"$work/list.tsv")

# Each run starts from nothing, with the previous run's writes on disk, so neither pays for the other's.
printf 'rm -rf %s/data %s/list-target\nsync\n' "$work" "$work" >"$work/prepare.sh"
echo "fresh install against download_all of its $files files, 8 in parallel"
hyperfine -N --warmup 1 --runs "$runs" --prepare "sh $work/prepare.sh" \
  --export-json "$work/install.json" \
  -n install_version "$install_driver $nginx_base $work/data 1.20.1 8" \
  -n download_all "$download_driver $work/list.tsv 8"

echo
echo "install_version / download_all wall time (goal <= 1.10): $("$figures" compare "$work/install.json" 0 1)"
