#!/usr/bin/env bash
# Soak benchmark of the whole program (not part of CI): one instrument of
# every class on one sheet, fed 10,000 frames per second over UDP on
# 127.0.0.1, then ended with SIGTERM under the flood.
#
#   bench/soak.sh [path/to/dashwerk] [peer options...]
#   bench/soak.sh build-bench/app/dashwerk --seconds 120
#
# Peer options (bench/soak_peer.py --help): --seconds (default 900),
# --rate (frames/s, default 10000), --per-datagram (default 10).
#
# The program (a Release build gives the figures worth noting) is copied into
# a temporary folder with a settings file; bench/soak_peer.py writes the
# project there, starts it with "p.dash -runmode -connect" on the offscreen
# platform, floods it and reports: resident memory over time, the rate of
# the GUI thread's timers seen from outside (the clocked output's frames,
# the unbuffered recorder's writes), whether the recorder file holds every
# value sent to it in whole rows, whether every frame relayed by the in/out
# element came back, and how long the program took to end after SIGTERM.
# Exit status 1 when a goal was missed. Everything ends by itself.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
binary="${1:-$root/build-bench/app/dashwerk}"
shift || true
if [[ ! -x "$binary" ]]; then
    echo "no program at $binary (build it first, e.g. a Release build)" >&2
    exit 2
fi

work="$(mktemp -d)"
cleanup() {
    if [[ -n "${KEEP_SOAK_DIR:-}" ]]; then
        echo "files kept in $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

cp "$binary" "$work/dashwerk"
printf 'DWGLOBALGENERAL\ndecimalSeparator point\n' >"$work/dashwerk.settings"
python3 "$here/soak_peer.py" --dir "$work" "$@"
