#!/usr/bin/env bash
# Installs what is missing, builds Dashwerk (release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DDW_BUILD_TESTS=OFF
cmake --build build --target dashwerk
exec ./build/app/dashwerk "$@"
