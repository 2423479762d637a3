#!/usr/bin/env bash
# Cross-builds the program for Debian 12 armhf (32-bit ARM boards) on a
# Debian 12 amd64 host and runs the tests that need no window system under
# qemu-user. Not part of CI.
#
# Known emulator limit (Debian 12's qemu-user 7.2): it has no TCGETS2 /
# TCSETS2 ioctl, so the serial test that reads the line settings back
# through it skips itself and says why (the serial line itself falls back
# to the classic terminal settings there). Everything else is expected to
# pass: the exit status is 0 unless a test failed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-armhf}
triple=arm-linux-gnueabihf

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
pkgs=(crossbuild-essential-armhf qemu-user cmake ninja-build qt6-base-dev
      qt6-base-dev:armhf libqt6opengl6-dev:armhf
      qt6-multimedia-dev:armhf libcurl4-openssl-dev:armhf libgtest-dev:armhf
      pkgconf:armhf)
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    $sudo dpkg --add-architecture armhf
    $sudo apt-get update
fi
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

mkdir -p "$build"
toolchain="$PWD/$build/armhf-toolchain.cmake"
cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${triple})
set(CMAKE_FIND_ROOT_PATH /usr/${triple} /usr/lib/${triple} /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_PREFIX_PATH /usr/lib/${triple}/cmake)
# moc and rcc of the host.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm;-L;/)
# The armhf .pc files, not the host's (curl's include folder).
set(PKG_CONFIG_EXECUTABLE /usr/bin/${triple}-pkg-config CACHE FILEPATH "")
EOF

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain"
cmake --build "$build" -j4

# The tests of the layers below the window system, on the offscreen platform.
export QT_QPA_PLATFORM=offscreen
# The armhf loader and libraries are the multiarch ones the build linked
# against (/lib/ld-linux-armhf.so.3, /usr/lib/${triple}); the cross
# toolchain's own copies under /usr/${triple} would load a second C++
# runtime beside Qt's, and exceptions crash across the two.
export QEMU_LD_PREFIX=/
status=0
for t in core expression files interfaces; do
    bin="$build/tests/$t/dw_${t}_tests"
    [ -x "$bin" ] || continue
    echo "== $bin (qemu-arm)"
    qemu-arm -L / "$bin" || status=1
done
exit "$status"
