#!/usr/bin/env bash
# The speed table in one run: builds the benchmarks (Release) and runs, on a
# virtual 1920x1080 display, the running window against the bare and the drawn
# step (form_bench) and the recorder: the encoder's frames a second at
# 1920x1080 and the window with and without a live recording (record_bench);
# then the draw pass and the rule steps against their references (draw_bench,
# rules_bench). Extra arguments go to form_bench, draw_bench and rules_bench
# (for instance --benchmark_filter=...); without any, the three run three
# interleaved repetitions each.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSWARMLAB_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" --target form_bench draw_bench rules_bench record_bench measures_bench

echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
# Unless other arguments are given, every benchmark runs three interleaved
# repetitions, so that a machine slowing down for a while does not land on one
# side of a ratio only: the window's columns take the best of theirs, the
# passes and rule steps beside their references the medians.
if [ "$#" -eq 0 ]; then
  set -- --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
fi
echo "== form_bench: the running window at 1920x1080"
xvfb-run -a -s "-screen 0 1920x1080x24" "$BUILD_DIR/bench/form_bench" "$@"
echo "== record_bench: encoding at 1920x1080, the window while recording"
xvfb-run -a -s "-screen 0 1920x1080x24" "$BUILD_DIR/bench/record_bench"
echo "== measures_bench: all the measures against the rule-2 step"
"$BUILD_DIR/bench/measures_bench" "$@"
echo "== draw_bench: the draw pass"
"$BUILD_DIR/bench/draw_bench" "$@"
echo "== rules_bench: the rule steps"
"$BUILD_DIR/bench/rules_bench" "$@"
