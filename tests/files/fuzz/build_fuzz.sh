#!/bin/sh
# Builds the section loader fuzz target with clang (libFuzzer, address and
# undefined behaviour sanitizers) and runs it.
#   tests/files/fuzz/build_fuzz.sh [seconds] [build dir]
set -eu
command -v clang++ >/dev/null 2>&1 || { echo "clang++ not found: fuzz target skipped"; exit 0; }
secs=${1:-120}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
out=${2:-$root/build-files-fuzz}
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" -I"$root/tests/files" $(pkg-config --cflags Qt6Core) -fPIC \
    "$here/fuzz_load_sections.cpp" "$root/tests/files/uProbe.cpp" \
    "$root"/src/files/*.cpp "$root/src/core/uNumText.cpp" "$root/src/core/uStrScan.cpp" \
    $(pkg-config --libs Qt6Core) -o "$out/fuzz_load_sections"
printf 'DWPROBE\nnum -5\nreal 2,5\nflag true\ncolor $00C0C0C0\nposition x=-5 y=12\ntext "a"\nfont name="Sans" size=12 color=$000000FF style=bold\nmode komma\nitemQty 3\nitem0 1\n' >"$out/corpus/seed.dash"
"$out/fuzz_load_sections" -max_total_time="$secs" -max_len=4096 "$out/corpus"
