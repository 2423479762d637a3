#!/usr/bin/env bash
# Relay benchmark of the in/out element: UDP in, through the program, UDP
# out on 127.0.0.1, beside socat relaying the same datagrams as reference.
#
#   bench/relay_latency.sh [--tcp] [path/to/dashwerk] [peer options...]
#
# The program (a Release build gives the figures worth noting) is copied into
# a temporary folder with a settings file and a project holding one UDP
# interface and one in/out element "#1" -> "#2", and started with
# "p.dash -runmode -connect" on the offscreen platform. bench/relay_peer.py
# sends numbered frames and times their way back; the same peer then runs
# against socat. Everything stays on the loopback interface and ends by
# itself.
#
# With --tcp the interface is a TCP server instead: the peer connects to it,
# sends its frames and takes the relayed ones over that one connection; the
# reference is socat echoing a TCP connection.
set -euo pipefail

tcp=false
if [[ "${1:-}" == "--tcp" ]]; then
    tcp=true
    shift
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
binary="${1:-$root/build-inst-rel/app/dashwerk}"
shift || true
if [[ ! -x "$binary" ]]; then
    echo "no program at $binary (build it first, e.g. a Release build)" >&2
    exit 2
fi
if ! command -v socat >/dev/null; then
    echo "socat is missing: apt-get install -y socat" >&2
    exit 2
fi

free_port() {
    local kind=SOCK_DGRAM
    $tcp && kind=SOCK_STREAM
    python3 -c "import socket; s=socket.socket(socket.AF_INET, socket.$kind); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])"
}

work="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

relay_port="$(free_port)"
peer_port="$(free_port)"

cp "$binary" "$work/dashwerk"
printf 'DWGLOBALGENERAL\ndecimalSeparator point\n' >"$work/dashwerk.settings"
if $tcp; then
    cat >"$work/p.dash" <<EOF
DWTCPSERVER
disabled false
ip "127.0.0.1"
port "$relay_port"
filterActive false
filterBounds x=50 y=999
EOF
    peer_args=(--tcp --relay "$relay_port")
    what="TCP server $relay_port"
else
    cat >"$work/p.dash" <<EOF
DWUDPPORT
disabled false
ip "127.0.0.1"
port "$relay_port"
clientIp "127.0.0.1"
clientPort "$peer_port"
filterActive false
filterBounds x=50 y=999
EOF
    peer_args=(--port "$peer_port" --relay "$relay_port")
    what="UDP $relay_port -> UDP $peer_port"
fi
cat >>"$work/p.dash" <<EOF
DWSHEET
name "Relais"
DWINOUT
disabled false
denom "Relais"
inSource "#1"
outSource "#2"
showDenom true
position x=10 y=10
size x=160 y=60
hideInRun false
showAnim false
EOF

echo "== in/out element ($what)"
(cd "$work" && QT_QPA_PLATFORM=offscreen exec ./dashwerk p.dash -runmode -connect \
    >"$work/dashwerk.log" 2>&1) &
pids+=("$!")
status=0
python3 "$here/relay_peer.py" "${peer_args[@]}" "$@" || status=$?
kill "${pids[-1]}" 2>/dev/null || true
wait "${pids[-1]}" 2>/dev/null || true
unset 'pids[-1]'

socat_port="$(free_port)"
if $tcp; then
    echo "== socat (TCP $socat_port, echo)"
    socat "TCP4-LISTEN:$socat_port,bind=127.0.0.1,reuseaddr,nodelay" PIPE &
    pids+=("$!")
    python3 "$here/relay_peer.py" --tcp --relay "$socat_port" "$@" || true
else
    echo "== socat (UDP $socat_port -> UDP $peer_port)"
    socat -u "UDP4-RECV:$socat_port,bind=127.0.0.1,rcvbuf=4194304" \
        "UDP4-SENDTO:127.0.0.1:$peer_port" &
    pids+=("$!")
    python3 "$here/relay_peer.py" --port "$peer_port" --relay "$socat_port" "$@" || true
fi

exit "$status"
