#!/usr/bin/env bash
# Remakes the example set-ups in examples/ and the README's pictures in
# docs/examples/ (the six it shows, 480 pixels wide). Full-size pictures of
# every example go to build/example-pictures/ for looking at.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target make_examples
small="$BUILD_DIR/example-pictures/small"
"$BUILD_DIR/examples/make_examples" examples "$BUILD_DIR/example-pictures" "$small"
for name in 01-murmuration 06-follow-the-leader 10-two-suns 11-sun-mars-jupiter 12-fall-to-earth \
            14-obstacle-course; do
  if command -v convert >/dev/null; then
    convert "$small/$name.png" -colors 96 -define png:compression-level=9 "docs/examples/$name.png"
  else
    cp "$small/$name.png" "docs/examples/$name.png"
  fi
done
