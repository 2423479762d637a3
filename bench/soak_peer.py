#!/usr/bin/env python3
"""Soak run of the whole program: one instrument of every class on one sheet,
fed a steady flood of frames over UDP on 127.0.0.1 for a long time.

Writes the project into --dir (where bench/soak.sh put a copy of the program
and its settings file), starts "./dashwerk p.dash -runmode -connect" there on
the offscreen platform, floods it, watches it from outside and ends it with
SIGTERM while the flood still runs. Prints what it saw and exits 1 when a
goal was missed.

The flood: --rate frames per second in datagrams of --per-datagram frames.
One frame in 100 is a numbered value for the file recorder (channel 1) and
one in 100 a numbered value for the in/out element (channel 2, relayed to
channel 3, which comes back to this peer); the rest go round the other
instruments' channels (numbers, and texts for the text instruments).

What is watched:
  memory     resident size of the process every second (/proc/<pid>/status)
  GUI timer  two things that only the GUI thread's timers do: the clocked
             output sends channel 1's value on channel 4 every 100 ms (its
             frames per second), and the recorder, unbuffered, puts a batch
             of rows on disk at every 400 ms refresh (the file's growth
             steps per second)
  recorder   the file holds only whole rows, numbered without gaps, and
             every value sent to it (up to shortly before the SIGTERM)
  relay      every frame sent to the in/out element came back
  SIGTERM    the time from the signal to the end of the process
"""

import argparse
import os
import re
import select
import signal
import socket
import statistics
import struct
import subprocess
import sys
import time
import zlib

RECORDER_CH = 1
RELAY_IN_CH = 2
RELAY_OUT_CH = 3
CLOCK_CH = 4
# Frames sent this long before the SIGTERM must have been taken and relayed.
SETTLE_S = 0.5

ROW = re.compile(rb"(\d+) (-?\d+)\n")
HEADER = re.compile(rb"--- \d\d\.\d\d\.\d{4} \d\d:\d\d\.\d\d ---\n")
RELAYED = re.compile(rb"#3F(-?\d+);")
CLOCKED = re.compile(rb"#4F[^;]*;")


def png(width, height, rgb):
    """A small PNG of one colour with a darker border (no library needed)."""
    dark = bytes(c // 3 for c in rgb)
    rows = b""
    for y in range(height):
        line = b"\x00"
        for x in range(width):
            edge = x < 3 or y < 3 or x >= width - 3 or y >= height - 3
            line += dark if edge else bytes(rgb)
        rows += line

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2,
                                                                  0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


# (section, its keys, the channels the flood feeds with what: "num", "text",
# "bit", or "sweep" for an XY chart's X that jumps across the axis)
def instruments():
    return [
        ("DWNUMERICDISP", 'source "#10"\nshowName true', [(10, "num")]),
        ("DWREMOTELABEL", 'source "#11"', [(11, "text")]),
        ("DWLED", 'source "#12"\ncolorQty 2', [(12, "bit")]),
        ("DWINOUT", 'inSource "#2"\noutSource "#3"', []),
        ("DWBUTTON", 'source "#13"', [(13, "bit")]),
        ("DWTIMECHART", 'source1 "#14"\naxis1YMin -100\naxis1YMax 100', [(14, "num")]),
        ("DWXYCHART", 'sourceX "#15"\nsourceY1 "#16"\nscaleXMax 1000\naxis1YMin -100\n'
                      'axis1YMax 100\nlineVisible true', [(15, "sweep"), (16, "num")]),
        ("DWSTRINGSEND", 'source "#17"', [(17, "text")]),
        ("DWFILEREC", 'source "#1"\nfile "rec.dat"\nwriteBuffered false', []),
        ("DWSWITCH", 'source "#18"', [(18, "bit")]),
        ("DWNUMERICOUT", 'source "#19"', [(19, "num")]),
        ("DWCLOCK", 'inSource "#1"\noutSource "#4"\ninterval 0,1\nshowAnim false', []),
        ("DWLUT", 'filename "lut.txt"', []),
        ("DWCONSOLE", 'source "#20"', [(20, "text")]),
        ("DWPICTURE", 'source "#21"\npicQty 2\npicFile1 "a.png"\npicFile2 "b.png"', [(21, "bit")]),
        ("DWMultiLED", 'source "#22"', [(22, "num")]),
        ("DWBLINKLED", 'source "#23"', [(23, "bit")]),
        ("DWBEEP", 'source "#24"', [(24, "bit")]),
        ("DWTrayIcon", 'source "#25"', [(25, "bit")]),
        ("DWANALOGDISP", 'source "#26"', [(26, "num")]),
        ("DWBarGraph", 'inSource "#27"\nminScale -100\nmaxScale 100', [(27, "num")]),
        ("DWBMPBUTTON", 'source "#28"\nfileImageUp "a.png"\nfileImageDown "b.png"', [(28, "bit")]),
        ("DWBmpSwitch", 'source "#29"\nfileImage1 "a.png"\nfileImage2 "b.png"', [(29, "bit")]),
        ("DWBmpSlider", 'source "#30"\nfileImage1 "a.png"\nfileImage2 "b.png"', [(30, "num")]),
    ]


def write_project(folder, port, peer_port):
    with open(os.path.join(folder, "a.png"), "wb") as f:
        f.write(png(48, 48, (0x30, 0xA0, 0x40)))
    with open(os.path.join(folder, "b.png"), "wb") as f:
        f.write(png(48, 48, (0xD0, 0x40, 0x30)))
    with open(os.path.join(folder, "lut.txt"), "w") as f:
        f.write("0 0\n100 1000\n")
    text = ('DWUDPPORT\ndisabled false\nip "127.0.0.1"\nport "%d"\nclientIp "127.0.0.1"\n'
            'clientPort "%d"\nfilterActive false\nfilterBounds x=50 y=999\n'
            'DWSHEET\nname "Dauerlauf"\n' % (port, peer_port))
    for i, (tag, keys, _) in enumerate(instruments()):
        x = 10 + (i % 6) * 320
        y = 10 + (i // 6) * 260
        text += "%s\n%s\nposition x=%d y=%d\n" % (tag, keys, x, y)
    with open(os.path.join(folder, "p.dash"), "w") as f:
        f.write(text)


class Flood:
    """The frames of the flood in their fixed order."""

    def __init__(self):
        self.plan = [fed for _, _, feeds in instruments() for fed in feeds]
        self.n = 0
        self.recorder = 0  # last numbered value sent to the recorder
        self.relay = 0  # last numbered value sent to the in/out element
        self.other = 0

    def frame(self):
        i = self.n
        self.n += 1
        if i % 100 == 0:
            self.recorder += 1
            return b"#%dF%d;" % (RECORDER_CH, self.recorder)
        if i % 100 == 50:
            self.relay += 1
            return b"#%dF%d;" % (RELAY_IN_CH, self.relay)
        k = self.other
        self.other += 1
        ch, kind = self.plan[k % len(self.plan)]
        if kind == "text":
            return b"#%dSZeile %d;" % (ch, k)
        if kind == "bit":
            return b"#%dF%d;" % (ch, (k // 977) % 2)
        if kind == "sweep":
            return b"#%dF%d;" % (ch, (k * 7919) % 1000)
        return b"#%dF%d;" % (ch, (k % 201) - 100)


def rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def minutes(t):
    return "%d:%02d" % (int(t) // 60, int(t) % 60)


class Watch:
    def __init__(self, args, proc, sock, port):
        self.a = args
        self.proc = proc
        self.sock = sock
        self.port = port
        self.flood = Flood()
        self.rec_path = os.path.join(args.dir, "rec.dat")
        self.rss = []  # (t, kB)
        self.clock_times = []
        self.rec_steps = []  # times the file grew
        self.rec_size = 0
        self.relay_sent = {}  # n -> send time
        self.relay_back = {}  # n -> arrival time
        self.extra = 0
        self.sent_frames = 0
        self.send_errors = 0
        self.t0 = 0.0

    def take(self, data, now):
        for m in RELAYED.finditer(data):
            n = int(m.group(1))
            if n in self.relay_sent and n not in self.relay_back:
                self.relay_back[n] = now
            else:
                self.extra += 1
        self.clock_times.extend(now for _ in CLOCKED.finditer(data))

    def receive(self, timeout):
        r, _, _ = select.select([self.sock], [], [], max(0.0, timeout))
        if not r:
            return
        now = time.monotonic()
        while True:
            try:
                data = self.sock.recv(65536)
            except (BlockingIOError, ConnectionRefusedError):
                return
            self.take(data, now)

    def send_due(self, now):
        due = int((now - self.t0) * self.a.rate)
        while self.sent_frames < due:
            chunk = b""
            count = 0
            while count < self.a.per_datagram and self.sent_frames < due:
                relay_before = self.flood.relay
                chunk += self.flood.frame()
                if self.flood.relay != relay_before:
                    self.relay_sent[self.flood.relay] = now
                count += 1
                self.sent_frames += 1
            try:
                self.sock.sendto(chunk, ("127.0.0.1", self.port))
            except (BlockingIOError, ConnectionRefusedError):
                self.send_errors += 1

    def wait_started(self):
        """Until the clocked output's first frame (it sends at the connect)."""
        end = time.monotonic() + self.a.ready
        while time.monotonic() < end and self.proc.poll() is None:
            self.receive(0.2)
            if self.clock_times:
                self.clock_times.clear()
                return True
        return False

    def poll_file(self, now):
        try:
            size = os.path.getsize(self.rec_path)
        except OSError:
            return
        if size != self.rec_size:
            self.rec_size = size
            self.rec_steps.append(now)

    def run(self):
        self.t0 = time.monotonic()
        end = self.t0 + self.a.seconds
        next_rss = self.t0
        next_report = self.t0 + 60
        while True:
            now = time.monotonic()
            if now >= end or self.proc.poll() is not None:
                break
            self.send_due(now)
            if now >= next_rss:
                kb = rss_kb(self.proc.pid)
                if kb is not None:
                    self.rss.append((now - self.t0, kb))
                next_rss += 1.0
            if now >= next_report:
                self.progress(now)
                next_report += 60
            self.poll_file(now)
            self.receive(0.002)
        return self.proc.poll() is None

    def progress(self, now):
        kb = self.rss[-1][1] if self.rss else 0
        lo = now - 10
        clock = sum(1 for t in self.clock_times if t >= lo) / 10.0
        steps = sum(1 for t in self.rec_steps if t >= lo) / 10.0
        print("  %s  rss %7.1f MB  clocked %4.1f/s  recorder steps %4.1f/s  relayed %d/%d"
              % (minutes(now - self.t0), kb / 1024.0, clock, steps, len(self.relay_back),
                 len(self.relay_sent)), flush=True)

    def terminate(self):
        """SIGTERM with the flood still running; the time until it ended."""
        rec_at_term = self.flood.recorder
        relay_at_term = self.flood.relay
        t_sig = time.monotonic()
        self.proc.send_signal(signal.SIGTERM)
        ended = None
        while time.monotonic() - t_sig < self.a.term_limit:
            now = time.monotonic()
            self.send_due(now)
            self.receive(0.001)
            if self.proc.poll() is not None:
                ended = time.monotonic() - t_sig
                break
        if ended is None:
            self.proc.kill()
            self.proc.wait()
        # Numbered values sent at least SETTLE_S before the signal.
        rate_rec = self.a.rate / 100.0
        rec_settled = max(0, rec_at_term - int(rate_rec * SETTLE_S))
        relay_settled = max(0, relay_at_term - int(rate_rec * SETTLE_S))
        self.receive(0.3)
        return ended, rec_at_term, rec_settled, relay_settled, t_sig

    def window_rates(self, times, t_from, t_to, width=10.0):
        rates = []
        t = t_from
        while t + width <= t_to:
            rates.append(sum(1 for x in times if t <= x < t + width) / width)
            t += width
        return rates


def check_recorder(path):
    """(whole, rows, numbered, values, problems)"""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        return False, 0, False, [], ["no recorder file: %s" % e]
    problems = []
    pos = 0
    rows = 0
    numbered = True
    values = []
    whole = data.endswith(b"\n") or not data
    while pos < len(data):
        m = HEADER.match(data, pos)
        if m:
            pos = m.end()
            continue
        m = ROW.match(data, pos)
        if not m:
            end = data.find(b"\n", pos)
            problems.append("not a whole row at byte %d: %r" % (pos, data[pos:pos + 40]))
            whole = False
            if end < 0:
                break
            pos = end + 1
            continue
        rows += 1
        if int(m.group(1)) != rows:
            numbered = False
        values.append(int(m.group(2)))
        pos = m.end()
    return whole, rows, numbered, values, problems


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--dir", required=True, help="folder with ./dashwerk and its settings")
    ap.add_argument("--seconds", type=float, default=900, help="length of the flood")
    ap.add_argument("--rate", type=int, default=10000, help="frames per second")
    ap.add_argument("--per-datagram", type=int, default=10, help="frames per datagram")
    ap.add_argument("--ready", type=float, default=120, help="seconds to wait for start-up")
    ap.add_argument("--term-limit", type=float, default=30, help="seconds to wait after SIGTERM")
    a = ap.parse_args()

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4 << 20)
    sock.bind(("127.0.0.1", 0))
    sock.setblocking(False)
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    write_project(a.dir, port, sock.getsockname()[1])

    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    log = open(os.path.join(a.dir, "dashwerk.log"), "wb")
    proc = subprocess.Popen(["./dashwerk", "p.dash", "-runmode", "-connect"], cwd=a.dir, env=env,
                            stdout=log, stderr=subprocess.STDOUT)
    w = Watch(a, proc, sock, port)
    try:
        if not w.wait_started():
            print("the program did not start (no clocked frame)", file=sys.stderr)
            return 2
        print("== soak: %d frames/s in datagrams of %d for %s, pid %d"
              % (a.rate, a.per_datagram, minutes(a.seconds), proc.pid), flush=True)
        alive = w.run()
        if not alive:
            print("the program ended by itself (exit %s)" % proc.returncode)
            return 1
        t_end = time.monotonic() - w.t0
        ended, rec_sent, rec_settled, relay_settled, t_sig = w.terminate()
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    failed = False

    # Memory.
    print("memory (resident):")
    marks = [30, 60] + list(range(120, int(t_end) + 1, 120))
    for m in marks:
        near = [kb for t, kb in w.rss if m - 1 <= t <= m + 1]
        if near:
            print("  at %s  %7.1f MB" % (minutes(m), near[0] / 1024.0))
    after = [kb for t, kb in w.rss if t >= 60]
    if after:
        growth = (after[-1] - after[0]) / 1024.0
        peak = (max(after) - after[0]) / 1024.0
        print("  after the first minute: %+.1f MB (peak %+.1f MB) over %s"
              % (growth, peak, minutes(t_end - 60)))
        failed |= peak >= 10
    else:
        print("  (run shorter than a minute: no figure after the first minute)")

    # GUI timers.
    # The clocked output also needs the receive lock within 50 ms at each
    # tick (a tick without it sends nothing); the recorder's writes follow
    # the 400 ms refresh alone.
    for name, times, goal in (("clocked output (10/s)", w.clock_times, 10.0),
                              ("recorder writes (400 ms refresh, 2.5/s)", w.rec_steps, 2.5)):
        rates = w.window_rates(times, 0.0 + w.t0, t_end + w.t0)
        if rates:
            print("%s: per 10 s window min %.1f  median %.1f  max %.1f  (%d windows)"
                  % (name, min(rates), statistics.median(rates), max(rates), len(rates)))
            failed |= min(rates) < goal * 0.8
        else:
            print("%s: run too short" % name)

    # Recorder.
    whole, rows, numbered, values, problems = check_recorder(w.rec_path)
    missing = sorted(set(range(1, rec_settled + 1)) - set(values))
    # A value missing from the file was never taken (the recorder's queue
    # was full, or the datagram was lost) or was taken and not written.
    print("recorder: %d rows, whole %s, numbered without gaps %s, values sent %d "
          "(%d before the settle mark), missing %d, last value %s"
          % (rows, "yes" if whole else "NO", "yes" if numbered else "NO", rec_sent, rec_settled,
             len(missing), values[-1] if values else "-"))
    for p in problems[:5]:
        print("  " + p)
    if missing:
        print("  first missing: %s" % missing[:10])
    failed |= not whole or not numbered or bool(missing) or bool(problems)
    if values != sorted(values) or len(set(values)) != len(values):
        print("  values out of order or repeated")
        failed = True

    # Relay.
    lost = [n for n in range(1, relay_settled + 1) if n not in w.relay_back]
    lat = [(w.relay_back[n] - w.relay_sent[n]) * 1000 for n in w.relay_back]
    print("relay: %d sent before the settle mark, %d lost; latency median %.1f ms, "
          "max %.1f ms; unexpected %d"
          % (relay_settled, len(lost), statistics.median(lat) if lat else float("nan"),
             max(lat) if lat else float("nan"), w.extra))
    failed |= bool(lost)
    print("sent %d frames (%d send errors)" % (w.sent_frames, w.send_errors))

    # SIGTERM.
    if ended is None:
        print("SIGTERM: still running after %.0f s (killed)" % a.term_limit)
        failed = True
    else:
        print("SIGTERM: ended after %.3f s, exit %s" % (ended, proc.returncode))
        failed |= ended >= 1.0 or proc.returncode != 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
