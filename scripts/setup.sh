#!/usr/bin/env bash
# Installs the Debian 12 packages Helvora needs to build, run and test,
# asking apt only for those that are missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config tzdata git clang-format ccache
  qt6-base-dev libqt6opengl6-dev libqt6sql6-sqlite libsqlite3-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools
  qt6-translations-l10n
  ffmpeg libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libarmadillo-dev libfftw3-dev libopencv-dev libexiv2-dev
  xvfb xauth xdotool libgl1-mesa-dri libglu1-mesa-dev
  snakemake
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
