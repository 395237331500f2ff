#!/bin/sh
# The game log's two benchmarks, a game printing 200,000 lines of 120 bytes:
#   qm-invoke: "started" to the exit result against `game | cat > /dev/null` (goal: at most 5x);
#   the window: a test build's real window under xvfb-run, driven by WebKitWebDriver, with the Game
#   log page open: the longest gap between animation frames (goal: 100 ms), the game's exit to its
#   last line on the page (goal: 1 s) and the web process's growth (goal: 30 MB).
# Usage: bench/gamelog/run.sh [build folder] [test build folder]
#   (defaults build and build-testbuild; the second is configured here with the benchmarks on)
# ROUNDS sets the rounds of each (defaults 9 and 3). Under Xvfb the composited view may draw about
# one frame a second even with nothing to do (each round prints the idle second's frames), so the
# window's rounds also give a 10 ms page timer's longest gap; WEBKIT_DISABLE_COMPOSITING_MODE=1 in
# the environment draws without compositing.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
test_build=${2:-$root/build-testbuild}

if [ -d "$root/ui/node_modules" ]; then (cd "$root/ui" && npm run build --silent >/dev/null); fi
cmake --build "$build" --target qm_bench_gamelog_invoke qm_bench_flood_game qm-invoke
echo "== qm-invoke"
"$build/bench/gamelog/qm_bench_gamelog_invoke" "$build/tools/qm-invoke/qm-invoke" "$build/bench/gamelog/qm_bench_flood_game"

if [ -n "${SKIP_WINDOW:-}" ]; then exit 0; fi
cmake -S "$root" -B "$test_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_TEST_BUILD=ON -DQM_BUILD_BENCH=ON >/dev/null
cmake --build "$test_build" --target qm_bench_gamelog_window
echo "== the window"
ROUNDS=${ROUNDS:-3} "$test_build/bench/gamelog/qm_bench_gamelog_window"
