#!/bin/sh
# Visits every screen of the real window 50 times (ROUNDS) and prints the launcher's PSS with its
# web and network processes after each round, on an Xvfb of its own. Goal: at most 10 MiB of growth
# from round 10 to round 50. The driver needs a test build, the only one with the automation mode:
#   BUILD_DIR=build-testbuild scripts/build -DQM_TEST_BUILD=ON -DQM_BUILD_BENCH=ON
# Usage: bench/memory/run.sh [test build folder]   (default: build-testbuild; PAUSE=300 ms a screen,
#        LAUNCHER=another test-build executable in place of the build's, ROUTES=/,/store only those screens)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build-testbuild}" && pwd)
driver="$build/bench/memory/qm_bench_memory"
[ -x "$driver" ] || { echo "missing $driver: build the test build with its benchmarks first" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "missing xvfb-run" >&2; exit 2; }
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$driver" "${ROUNDS:-50}" "${PAUSE:-300}" ${LAUNCHER:+"$LAUNCHER"}
