#!/usr/bin/env bash
# Soak test: the real window in a virtual display with auto run switched on and
# its timers sped up, for MINUTES minutes. Fails unless the program stays alive,
# keeps finding its window and painting new pictures, and keeps its resident
# memory flat from the end of the warm-up to the end.
#
#   scripts/soak.sh [MINUTES]          (default 1)
#
# SOAK_BINARY   the program (default build-sanitize/ui/swarmlab, the sanitizer build)
# SOAK_SPEEDUP  how many times faster the auto-run timers tick (default 100: the
#               slowest, every 61 s, then ticks every 0.6 s)
# SOAK_RSS_TOLERANCE_KB  allowed growth of the resident memory after the warm-up
#               (default 10 % of it, at least 16 MB)
set -euo pipefail
cd "$(dirname "$0")/.."

MINUTES="${1:-1}"
BINARY="${SOAK_BINARY:-build-sanitize/ui/swarmlab}"
SPEEDUP="${SOAK_SPEEDUP:-100}"
SCREEN="${SOAK_SCREEN:-1280x1024x24}"

if ! [[ "$MINUTES" =~ ^[0-9]+$ ]] || ((MINUTES < 1)); then
  echo "usage: $0 [MINUTES]" >&2
  exit 2
fi
if [ ! -x "$BINARY" ]; then
  echo "soak: no program at $BINARY (build it first, or set SOAK_BINARY)" >&2
  exit 2
fi

# Everything below runs inside the virtual display.
if [ -z "${SOAK_IN_XVFB:-}" ]; then
  exec env SOAK_IN_XVFB=1 xvfb-run -a -s "-screen 0 $SCREEN" "$0" "$@"
fi

DURATION=$((MINUTES * 60))
SAMPLE=5
# Memory is compared from the end of the warm-up: a fifth of the run, 20 s to 5 min.
WARMUP=$((DURATION / 5))
((WARMUP < 20)) && WARMUP=20
((WARMUP > 300)) && WARMUP=300

WORK="$(mktemp -d)"
LOG="$WORK/swarmlab.log"
PID=""
finish() {
  if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
    kill -TERM "$PID" 2>/dev/null || true
    wait "$PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap finish EXIT

fail() {
  echo "soak: FAILED: $*" >&2
  if [ -s "$LOG" ]; then
    echo "--- program output (last 40 lines)" >&2
    tail -n 40 "$LOG" >&2
  fi
  exit 1
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$PID/status" 2>/dev/null; }

# A small quarantine keeps the address sanitizer's share of the memory within the tolerance.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}:quarantine_size_mb=8"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

echo "soak: $BINARY for $MINUTES min, auto-run timers ${SPEEDUP}x faster, screen $SCREEN"
QT_QPA_PLATFORM=xcb SWARMLAB_SOAK_SPEEDUP="$SPEEDUP" "$BINARY" >"$LOG" 2>&1 &
PID=$!

WINDOW="$(timeout 60 xdotool search --sync --onlyvisible --name '^Swarmlab$' | head -n 1)" ||
  fail "the window did not appear within 60 s"

START=$SECONDS
RSS_WARM=""
RSS_PEAK=0
PREVIOUS_SHOT=""
SAMPLES=0
while ((SECONDS - START < DURATION)); do
  sleep "$SAMPLE"
  ELAPSED=$((SECONDS - START))
  kill -0 "$PID" 2>/dev/null || fail "the program ended after ${ELAPSED} s"
  xdotool search --name '^Swarmlab$' 2>/dev/null | grep -qx "$WINDOW" ||
    fail "the window is gone after ${ELAPSED} s"
  SHOT="$(timeout 30 import -silent -window root rgb:- | md5sum | cut -d' ' -f1)" ||
    fail "no screenshot after ${ELAPSED} s"
  [ "$SHOT" != "$PREVIOUS_SHOT" ] || fail "the picture did not change in the ${SAMPLE} s before ${ELAPSED} s"
  PREVIOUS_SHOT="$SHOT"
  RSS="$(rss_kb)"
  [ -n "$RSS" ] || fail "no resident memory figure after ${ELAPSED} s"
  ((RSS > RSS_PEAK)) && RSS_PEAK=$RSS
  if [ -z "$RSS_WARM" ] && ((ELAPSED >= WARMUP)); then RSS_WARM=$RSS; fi
  SAMPLES=$((SAMPLES + 1))
  echo "soak: ${ELAPSED} s  resident ${RSS} kB"
done

grep -qE "ERROR: AddressSanitizer|runtime error:" "$LOG" && fail "the sanitizers reported an error"
[ -n "$RSS_WARM" ] || fail "the run ended before the warm-up did"
RSS_END="$(rss_kb)"
TOLERANCE="${SOAK_RSS_TOLERANCE_KB:-$((RSS_WARM / 10))}"
((TOLERANCE < 16384)) && [ -z "${SOAK_RSS_TOLERANCE_KB:-}" ] && TOLERANCE=16384
GROWTH=$((RSS_END - RSS_WARM))
echo "soak: resident after the warm-up ${RSS_WARM} kB, at the end ${RSS_END} kB (growth ${GROWTH} kB," \
  "allowed ${TOLERANCE} kB), peak ${RSS_PEAK} kB; ${SAMPLES} samples, every screenshot new"
((GROWTH <= TOLERANCE)) || fail "resident memory grew by ${GROWTH} kB after the warm-up"
echo "soak: passed"
