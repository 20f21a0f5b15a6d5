#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts Swarmlab.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target swarmlab

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. On a machine without one, run: xvfb-run ./run.sh" >&2
  exit 1
fi
exec ./build/ui/swarmlab "$@"
