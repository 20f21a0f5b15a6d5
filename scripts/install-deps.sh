#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need,
# running apt-get only when something is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  # the Measures window: Qt Charts (its CMake files need Qt OpenGL's), and Qt Svg for the plots as SVG
  qt6-charts-dev qt6-svg-dev libqt6opengl6-dev
  libgtest-dev libbenchmark-dev
  # the population file's fuzz target: clang with its libFuzzer runtime
  clang libclang-rt-14-dev
  libfluidsynth-dev fluid-soundfont-gm librtmidi-dev
  # video recording: FFmpeg's libraries (libx264 comes with Debian's libavcodec)
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  xvfb xauth
  # experiments beyond one machine: a real one-node Slurm cluster for the tests
  slurm-wlm munge
  # the package check: builds the .deb, validates its desktop files, asks for file types
  dpkg-dev desktop-file-utils appstream xdg-utils libfile-mimeinfo-perl
  # the package's manual page, written from --help; Debian's own check of the package
  help2man lintian
  # the soak test: finds the window, takes screenshots
  xdotool imagemagick
  # the panel's fonts: a narrow sans in place of Tahoma, the launch buttons' arrows
  fonts-dejavu-extra fonts-symbola
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
