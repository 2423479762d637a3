#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, the benchmarks too (built, not run: a broken
# one fails here), and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${DW_TEST_BUILD_DIR:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDW_SANITIZE=address,undefined \
    -DDW_BUILD_BENCH=ON
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
# One UTF-8 locale whatever the caller's (none at all from a bare shell):
# C.UTF-8 is there on every Debian system.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
