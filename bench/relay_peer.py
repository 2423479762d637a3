#!/usr/bin/env python3
"""Loopback peer of the relay benchmark.

Sends numbered frames "#1F<n>;" as UDP datagrams to a relay (the program's
UDP interface with an in/out element, or socat as the reference) and takes
every datagram that comes back on its own port, matching it by the number it
carries. With --tcp it connects to the relay instead (the program's TCP
server interface, or socat echoing) and sends and takes the frames over that
one stream. Prints one line of figures per phase.

Phases:
  latency  one frame every --interval ms (not a multiple of the program's
           10 ms transmit pass, so every phase of it is sampled)
  burst    --burst frames sent back to back, then a pause of --pause ms,
           --bursts times: frames lost at the send path's ceiling
  rate     a steady --rate frames per second for --seconds
"""

import argparse
import re
import select
import socket
import statistics
import sys
import time

FRAME = re.compile(rb"#\d{1,3}[FS](-?\d+)(?:[.,]0+)?;")


def percentile(values, p):
    if not values:
        return float("nan")
    s = sorted(values)
    k = min(len(s) - 1, max(0, int(round(p / 100.0 * (len(s) - 1)))))
    return s[k]


class Peer:
    def __init__(self, port, relay_port):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        self.sock.bind(("127.0.0.1", port))
        self.sock.setblocking(False)
        self.relay = ("127.0.0.1", relay_port)
        self.sent = {}
        self.arrived = {}
        self.extra = 0

    def send(self, n):
        self.sent[n] = time.perf_counter_ns()
        try:
            self.sock.sendto(b"#1F%d;" % n, self.relay)
        except (BlockingIOError, ConnectionRefusedError):
            pass  # counted as lost

    def connect(self):
        """Nothing to do for datagrams."""
        return True

    def take(self, data, t):
        for m in FRAME.finditer(data):
            n = int(m.group(1))
            if n in self.sent and n not in self.arrived:
                self.arrived[n] = t
            else:
                self.extra += 1

    def receive(self, until_ns):
        """Takes what comes back until the time given."""
        while True:
            now = time.perf_counter_ns()
            if now >= until_ns:
                return
            r, _, _ = select.select([self.sock], [], [], (until_ns - now) / 1e9)
            if not r:
                return
            while True:
                try:
                    data = self.sock.recv(65536)
                except (BlockingIOError, ConnectionRefusedError):
                    break
                if not data and self.stream_ended():
                    return
                self.take(data, time.perf_counter_ns())

    def stream_ended(self):
        return False

    def wait_ready(self, limit_s):
        """Probes with negative numbers until the relay answers."""
        end = time.perf_counter_ns() + int(limit_s * 1e9)
        probe = -1
        while time.perf_counter_ns() < end:
            if not self.connect():
                time.sleep(0.2)
                continue
            self.send(probe)
            self.receive(time.perf_counter_ns() + 200_000_000)
            if self.arrived:
                self.receive(time.perf_counter_ns() + 500_000_000)
                self.sent.clear()
                self.arrived.clear()
                self.extra = 0
                return True
            probe -= 1
        return False

    def report(self, name, first, last):
        numbers = range(first, last)
        lat = [(self.arrived[n] - self.sent[n]) / 1e6 for n in numbers if n in self.arrived]
        lost = sum(1 for n in numbers if n not in self.arrived)
        print(
            "%-8s sent %6d  lost %5d  median %7.3f ms  p99 %7.3f ms  max %7.3f ms"
            % (name, last - first, lost, statistics.median(lat) if lat else float("nan"),
               percentile(lat, 99), max(lat) if lat else float("nan")),
            flush=True,
        )
        return lost, lat


class StreamPeer(Peer):
    """The same over one TCP connection to the relay; the frames that come
    back are cut out of the stream across reads."""

    def __init__(self, relay_port):
        self.sock = None
        self.relay = ("127.0.0.1", relay_port)
        self.sent = {}
        self.arrived = {}
        self.extra = 0
        self.pending = b""
        self.ended = False

    def connect(self):
        if self.sock is not None:
            return True
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            s.connect(self.relay)
        except OSError:
            s.close()
            return False
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        s.setblocking(False)
        self.sock = s
        return True

    def send(self, n):
        self.sent[n] = time.perf_counter_ns()
        data = b"#1F%d;" % n
        end = time.perf_counter_ns() + 5_000_000_000
        while data and not self.ended:
            try:
                data = data[self.sock.send(data):]
            except BlockingIOError:
                # The relay takes nothing: keep reading what comes back.
                if time.perf_counter_ns() > end:
                    return  # counted as lost
                select.select([], [self.sock], [], 0.01)
                self.receive(time.perf_counter_ns() + 1_000_000)
            except OSError:
                self.ended = True

    def stream_ended(self):
        self.ended = True
        return True

    def take(self, data, t):
        self.pending += data
        cut = self.pending.rfind(b";") + 1
        Peer.take(self, self.pending[:cut], t)
        self.pending = self.pending[cut:]


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--port", type=int, help="own port (the relay sends here); UDP only")
    ap.add_argument("--tcp", action="store_true", help="connect to the relay over TCP")
    ap.add_argument("--relay", type=int, required=True, help="port of the relay")
    ap.add_argument("--ready", type=float, default=120, help="seconds to wait for the relay")
    ap.add_argument("--count", type=int, default=2000)
    ap.add_argument("--interval", type=float, default=3.7)
    ap.add_argument("--burst", type=int, default=100)
    ap.add_argument("--bursts", type=int, default=50)
    ap.add_argument("--pause", type=float, default=40)
    ap.add_argument("--rate", type=int, default=5000)
    ap.add_argument("--seconds", type=float, default=2)
    a = ap.parse_args()

    if a.tcp:
        peer = StreamPeer(a.relay)
    elif a.port is None:
        ap.error("--port is needed for UDP")
    else:
        peer = Peer(a.port, a.relay)
    if not peer.wait_ready(a.ready):
        print("relay does not answer", file=sys.stderr)
        return 2
    drain = 300_000_000
    failed = False

    # Latency: one frame at a time.
    n = 0
    t = time.perf_counter_ns()
    for _ in range(a.count):
        peer.send(n)
        n += 1
        t += int(a.interval * 1e6)
        peer.receive(t)
    peer.receive(time.perf_counter_ns() + drain)
    peer.report("latency", 0, n)

    # Bursts at the ceiling of one transmit pass.
    first = n
    for _ in range(a.bursts):
        for _ in range(a.burst):
            peer.send(n)
            n += 1
        peer.receive(time.perf_counter_ns() + int(a.pause * 1e6))
    peer.receive(time.perf_counter_ns() + drain)
    lost, _ = peer.report("burst", first, n)
    failed |= lost > 0

    # A steady rate.
    first = n
    step = int(1e9 / a.rate)
    t = time.perf_counter_ns()
    end = t + int(a.seconds * 1e9)
    while t < end:
        peer.send(n)
        n += 1
        t += step
        peer.receive(t)
    peer.receive(time.perf_counter_ns() + drain)
    peer.report("rate", first, n)
    if peer.extra:
        print("unexpected datagrams: %d" % peer.extra)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
