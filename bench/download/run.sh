#!/bin/sh
# Compares download_all with aria2c and curl -Z (fresh download; curl only writes the files, it
# checks nothing), with sha1sum (every file present) and measures its peak memory on one 1 GiB
# file, all against a local nginx on a loopback port.
# Usage: bench/download/run.sh [build folder]   (default: build; the driver must be built)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
driver="$build/bench/download/qm_bench_download"
index="$here/../../../shared/fixtures/real/mojang/assets-index-5.json"
figures="$here/../figures.py"
runs=${RUNS:-5}
. "$here/../nginx.sh"
bench_setup nginx aria2c hyperfine sha1sum curl /usr/bin/time python3 "$driver"
base=$nginx_base
www="$work/www"
target="$work/target"
mkdir -p "$www"

echo "generating 3000 files ..."
python3 "$here/make_files.py" "$index" 3000 "$www" "$target" "$base" "$work"
head -c 1073741824 /dev/urandom >"$www/big.bin"
big_sha1=$(sha1sum "$www/big.bin" | cut -d' ' -f1)
printf '%s\t%s\t%s\t%s\n' "$base/big.bin" "$work/big/big.bin" "$big_sha1" 1073741824 >"$work/big.tsv"

start_nginx "$work" "$www"

echo "(a) fresh download of 3000 files, 8 in parallel"
# aria2c fsyncs its control files unless auto-saving is off; download_all does not fsync either.
hyperfine -N --warmup 1 --runs "$runs" --prepare "rm -rf $target" \
  --export-json "$work/a.json" \
  -n download_all "$driver $work/list.tsv 8" \
  -n aria2c "aria2c -q -i $work/aria2.txt -j 8 --allow-overwrite=true --auto-file-renaming=false --file-allocation=none --console-log-level=error --auto-save-interval=0" \
  -n curl "curl -s -Z --parallel-max 8 --create-dirs -K $work/curl.txt"
a=$("$figures" compare "$work/a.json" 0 1)
a_curl=$("$figures" compare "$work/a.json" 0 2)

echo "(b) every file present"
rm -rf "$target"
"$driver" "$work/list.tsv" 8
hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/b.json" \
  -n download_all "$driver $work/list.tsv 8" \
  -n sha1sum "sha1sum --quiet -c $work/sums.sha1"
b=$("$figures" compare "$work/b.json" 0 1)

echo "(c) one 1 GiB file"
/usr/bin/time -v "$driver" "$work/big.tsv" 8 2>"$work/c.txt"
rss_kib=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/c.txt")
c_wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/c.txt")

echo
echo "(a) download_all / aria2c wall time (goal <= 1.0): $a"
echo "(a) download_all / curl -Z wall time (goal <= 1.10): $a_curl"
echo "(b) download_all / sha1sum wall time, all present (goal <= 1.3): $b"
echo "(c) peak RSS for 1 GiB: $((rss_kib / 1024)) MiB ($rss_kib KiB; goal < 64 MiB), wall $c_wall"
