#!/bin/sh
# Updates an installed 500-file modpack to a version that changes 10 files (only those 10 may be
# downloaded), then times re-checking the installed version against sha256sum over the same files,
# all against a local nginx on a loopback port.
# Usage: bench/modpack/run.sh [build folder]   (default: build; the driver must be built)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
driver="$build/bench/modpack/qm_bench_modpack"
figures="$here/../figures.py"
runs=${RUNS:-10}
. "$here/../nginx.sh"
bench_setup nginx hyperfine sha256sum curl python3 "$driver"
www="$work/www"
data="$work/data"
mkdir -p "$www"
echo "generating 500 files in two versions ..."
python3 "$here/make_pack.py" "$www" "$nginx_base" "$work"
start_nginx "$work" "$www"

echo "(a) install version 1, then update to version 2"
"$driver" "$data" "$work/manifest-v1.json" 8
update=$("$driver" "$data" "$work/manifest-v2.json" 8)
echo "update: $update"

echo "(b) version 2 again, every file current"
game="$data/instances/bench/minecraft"
sed "s|  |  $game/|" "$work/sums-v2.sha256" >"$work/sums-abs.sha256"
hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/b.json" \
  -n install_modpack_files "$driver $data $work/manifest-v2.json 8" \
  -n sha256sum "sha256sum --quiet -c $work/sums-abs.sha256"
bytes=$(du -sb "$game" | cut -f1)

echo
echo "(a) update 1.0.0 -> 2.0.0: $update (goal: written 10 of 500 files)"
echo "(b) re-check / sha256sum wall time over $bytes bytes (goal <= 1.3): $("$figures" compare "$work/b.json" 0 1)"
