#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ qt6-base-dev libqt6opengl6-dev
      libcurl4-openssl-dev libgtest-dev libbenchmark-dev
      xvfb xauth fonts-dejavu-core fonts-wqy-microhei
      qt6-multimedia-dev qt6-translations-l10n gettext openbox trayer xdotool
      x11-utils libx11-dev libxcb1-dev fonts-noto-core acl)
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
