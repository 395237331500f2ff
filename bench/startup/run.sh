#!/bin/sh
# The launcher's start-up against a minimal WebKitGTK window that shows a static dark page, both
# on one Xvfb, taking turns: the time from start to the first painted content of the page, the time
# to the window's first frame that is not white (and how many white frames there were), and the
# proportional set size of the program with every process it started after it sat idle. Other
# programs that map the same libraries lower everyone's PSS, so the private dirty part is printed
# beside it.
# Usage: bench/startup/run.sh [build folder]   (default: build; RUNS=7 runs each, IDLE=20 seconds,
#        LAUNCHER=another executable in place of the build's)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
frames="$build/bench/startup/qm_bench_first_frames"
minimal="$build/bench/startup/qm_bench_minimal_window"
launcher=${LAUNCHER:-$build/desktop/quillmarsh}
runs=${RUNS:-7}
idle=${IDLE:-20}
for needed in "$frames" "$minimal" "$launcher"; do
  [ -x "$needed" ] || { echo "missing $needed: build the project first" >&2; exit 2; }
done
for tool in Xvfb python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT INT TERM
# A black root (-br), so that an unpainted window area is told apart from a painted one.
Xvfb -displayfd 3 -br -nolisten tcp -screen 0 1600x1000x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 2; }
export DISPLAY=":$(cat "$work/display")"

# Both start as a player's second start would: one profile, kept between runs; no session bus.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache"
export XDG_CONFIG_HOME="$work/home/config" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
mkdir -p "$HOME"

measure() {  # name program: one line of figures into $work/<name>.txt
  "$frames" -i "$idle" -- "$2" >>"$work/$1.txt" 2>>"$work/$1.err" || {
    echo "$1: no figures (see below)" >&2; cat "$work/$1.err" >&2; exit 1; }
}

echo "warming up ..."
"$frames" -i 1 -- "$launcher" >/dev/null 2>&1 || true
"$frames" -i 1 -- "$minimal" >/dev/null 2>&1 || true
i=1
while [ "$i" -le "$runs" ]; do
  echo "run $i of $runs"
  measure launcher "$launcher"
  measure minimal "$minimal"
  i=$((i + 1))
done

python3 - "$work/launcher.txt" "$work/minimal.txt" <<'PY'
import statistics, sys

def runs(path):
    rows = []
    for line in open(path):
        fields = dict(item.split("=", 1) for item in line.split())
        rows.append(fields)
    return rows

def median(rows, key):
    return statistics.median(float(row[key]) for row in rows)

launcher, minimal = runs(sys.argv[1]), runs(sys.argv[2])
for name, rows in (("launcher", launcher), ("minimal", minimal)):
    print(f"{name}: first frame {median(rows, 'first'):.0f} ms, first non-white {median(rows, 'dark'):.0f} ms, "
          f"content {median(rows, 'content'):.0f} ms, white frames {sum(int(r['light_frames']) for r in rows)} "
          f"in {len(rows)} runs, idle PSS {median(rows, 'pss_kib') / 1024:.0f} MiB "
          f"(private dirty {median(rows, 'private_dirty_kib') / 1024:.0f} MiB; last run {rows[-1]['procs']})")
paint = median(launcher, "content") / median(minimal, "content")
pss = median(launcher, "pss_kib") / median(minimal, "pss_kib")
private = median(launcher, "private_dirty_kib") / median(minimal, "private_dirty_kib")
white_runs = sum(1 for r in launcher if int(r["light_frames"]) > 0)
print(f"first paint, launcher / minimal: {paint:.2f} (goal <= 1.2)")
print(f"launcher runs with a white frame: {white_runs} of {len(launcher)} (goal 0); "
      f"first non-white frame at {median(launcher, 'dark'):.0f} ms")
print(f"idle PSS, launcher / minimal: {pss:.2f} (goal <= 1.2); private dirty alone: {private:.2f}")
PY
