#!/usr/bin/env python3
"""Measures the automatic scan on the real binary.

  latency: from the start of an entry's minute to the first byte of its set-up arriving on
           the serial line (goal: under 20 ms, mean and worst of the trials). The scan
           compares the minute of the clock text, which rounds the hundredths to the nearest
           second, so the minute starts for it at xx:xx:59.50; the latency is counted from
           there, and the offset from the true minute start is shown as well;
  CPU:     share of one core used while the scan runs without firing (goal: under 1%);
  wake-ups: per second in the same window, from the voluntary and nonvoluntary context
           switches of /proc/PID/status (goal: at most 40), and the voluntary ones alone
           (sleeps: the program's own wake-ups; the nonvoluntary ones are the processor
           taken from it while it runs, mostly by the kernel worker that carries each frame
           written to the terminal on to tmux; see bench/wakeups.py).

The program runs in a private tmux server (80x25); COM1 is a pseudo-terminal whose other
side this script reads, stamping every chunk with the real time. libfaketime shifts the
program's clock by a whole number of seconds so that 14:30:00 comes a few seconds after the
scan has started; the real instant of that minute start is then known exactly.

usage: bench/scan_latency.py [--binary build/orbctlc] [--trials 6] [--cpu-seconds 4]
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
SOCKET = "orbctl-scan-bench-%d" % os.getpid()
START = "1430"
# The set-up of the entry that write_schedule puts in the table.
SETUP = bytes.fromhex("0000000000 000000000E 0100000027 145900002E 0800000017 434100001E"
                      "8080808080")


def tmux(*args, check=True):
    return subprocess.run(["tmux", "-L", SOCKET, *args], check=check, capture_output=True,
                          text=True).stdout


def screen(session):
    return tmux("capture-pane", "-p", "-t", session, check=False)


def wait_for(session, text, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if text in screen(session):
            return
        time.sleep(0.02)
    raise RuntimeError("screen never showed %r:\n%s" % (text, screen(session)))


class LineReader(threading.Thread):
    """Reads the transceiver's side of the pseudo-terminal, stamping each chunk."""

    def __init__(self, fd):
        super().__init__(daemon=True)
        self.fd = fd
        self.chunks = []  # (real time, bytes)
        self.lock = threading.Lock()

    def run(self):
        while True:
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.chunks.append((time.time(), data))

    def received(self):
        with self.lock:
            return sum(len(c) for _, c in self.chunks)

    def first_byte_time(self, offset):
        """Real time at which the stream byte at `offset` arrived."""
        with self.lock:
            seen = 0
            for stamp, data in self.chunks:
                if seen + len(data) > offset:
                    return stamp
                seen += len(data)
        return None

    def stream(self):
        with self.lock:
            return b"".join(c for _, c in self.chunks)


def write_schedule(directory, entry):
    lines = []
    for k in range(1, 25):
        if k == entry:
            lines.append('"AO-7","ON","USB",145.9,"FM",434.1,"%s"' % START)
        else:
            lines.append('"NOSAT","OFF","FM",145.5,"FM",434.1,"9999"')
    with open(os.path.join(directory, "SATDATA.DAT"), "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))


def cpu_seconds(pid):
    # The first field of schedstat is the CPU time in nanoseconds, finer than clock ticks.
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0]) / 1e9


def switches(pid):
    # Every return from a sleep in the kernel is a voluntary context switch; a nonvoluntary
    # one is the processor taken away while the program runs. Gives both.
    counts = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            name, _, value = line.partition(":")
            if name in ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"):
                counts[name] = int(value)
    return counts["voluntary_ctxt_switches"], counts["nonvoluntary_ctxt_switches"]


def trial(binary, number, entry, lead, cpu_window):
    workdir = tempfile.mkdtemp(prefix="orbctl-scan-bench-")
    master, slave = os.openpty()  # the slave stays open so the program's reopen never hangs up
    reader = LineReader(master)
    reader.start()
    session = "scan%d" % number
    try:
        write_schedule(workdir, entry)
        # Shift the program's clock so that its 14:30:00 comes `lead` seconds from now.
        now = time.time()
        local = time.localtime(now)
        minute_start = time.mktime((local.tm_year, local.tm_mon, local.tm_mday, 14, 30, 0, 0, 0,
                                    -1))
        shift = round(minute_start - (now + lead))
        real_minute_start = minute_start - shift
        env = {
            "LD_PRELOAD": FAKETIME_LIB,
            "FAKETIME": "%+d" % shift,
            "FAKETIME_DONT_FAKE_MONOTONIC": "1",
            "ORBCTL_COM1": os.ttyname(slave),
            "ORBCTL_DRIVE_C": workdir,
        }
        command = "exec env %s %s" % (" ".join("%s='%s'" % kv for kv in env.items()),
                                      os.path.abspath(binary))
        tmux("new-session", "-d", "-s", session, "-x", "80", "-y", "25", command)
        pid = int(tmux("display", "-p", "-t", session, "#{pane_pid}").strip())

        wait_for(session, "1")
        time.sleep(0.3)
        tmux("send-keys", "-t", session, "1")
        time.sleep(0.5)
        tmux("send-keys", "-t", session, "S")
        wait_for(session, "{A} RUN PROGRAM")
        tmux("send-keys", "-t", session, "A")
        wait_for(session, "SCAN ON AT FILE")
        before_scan = reader.received()
        if time.time() > real_minute_start - 0.5:
            raise RuntimeError("the scan started too late; raise --lead")

        cpu = wakeups = sleeps = None
        if cpu_window > 0:
            # Measure while nothing fires: ends at least half a second before 14:30.
            window = min(cpu_window, real_minute_start - 0.5 - time.time())
            c0, w0, t0 = cpu_seconds(pid), switches(pid), time.monotonic()
            time.sleep(window)
            span = time.monotonic() - t0
            cpu = (cpu_seconds(pid) - c0) / span
            w1 = switches(pid)
            sleeps = (w1[0] - w0[0]) / span
            wakeups = sleeps + (w1[1] - w0[1]) / span

        deadline = real_minute_start + 3
        while time.time() < deadline:
            if reader.received() >= before_scan + 35:
                break
            time.sleep(0.01)
        stream = reader.stream()
        setup = stream[before_scan:before_scan + 35]
        if setup != SETUP:
            raise RuntimeError("no set-up after the minute start: %s" % stream[before_scan:].hex())
        # The clock text shows the new minute from half a second before it.
        latency = reader.first_byte_time(before_scan) - (real_minute_start - 0.5)

        tmux("send-keys", "-t", session, "S")
        time.sleep(0.3)
        for key in ("Q", "Q", "Enter"):
            tmux("send-keys", "-t", session, key)
            time.sleep(0.3)
        return latency, cpu, wakeups, sleeps
    finally:
        tmux("kill-session", "-t", session, check=False)
        os.close(slave)
        os.close(master)
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", default="build/orbctlc")
    parser.add_argument("--trials", type=int, default=6)
    parser.add_argument("--lead", type=float, default=6.0,
                        help="seconds from program start to the program's 14:30:00")
    parser.add_argument("--cpu-seconds", type=float, default=4.0,
                        help="CPU window per trial, inside the lead time")
    args = parser.parse_args()
    for tool in ("tmux",):
        if shutil.which(tool) is None:
            sys.exit("%s is needed" % tool)
    if not os.path.exists(FAKETIME_LIB):
        sys.exit("libfaketime is needed (Debian package faketime)")

    latencies, cpus, wakeups, sleeps = [], [], [], []
    try:
        for n in range(args.trials):
            entry = random.randint(1, 24)
            latency, cpu, rate, slept = trial(args.binary, n, entry, args.lead,
                                              args.cpu_seconds)
            latencies.append(latency)
            if cpu is not None:
                cpus.append(cpu)
                wakeups.append(rate)
                sleeps.append(slept)
            print("trial %d: entry %2d  latency %6.1f ms (%+6.1f ms from the true minute start)"
                  "  cpu %s  wake-ups %s" % (n + 1, entry, latency * 1000, latency * 1000 - 500,
                   "%.2f%%" % (cpu * 100) if cpu is not None else "-",
                   "%.0f/s (sleeps %.1f/s)" % (rate, slept) if rate is not None else "-"),
                  flush=True)
    finally:
        tmux("kill-server", check=False)
    if not latencies:
        return 1
    worst = max(latencies)
    print("latency: min %.1f ms, mean %.1f ms, worst %.1f ms (goal < 20 ms)" %
          (min(latencies) * 1000, sum(latencies) / len(latencies) * 1000, worst * 1000))
    if cpus:
        print("cpu while scanning: mean %.2f%%, max %.2f%% of one core (goal < 1%%)" %
              (sum(cpus) / len(cpus) * 100, max(cpus) * 100))
        print("wake-ups while scanning: mean %.0f/s, max %.0f/s (goal <= 40/s); sleeps alone: "
              "mean %.1f/s, max %.1f/s" % (sum(wakeups) / len(wakeups), max(wakeups),
                                            sum(sleeps) / len(sleeps), max(sleeps)))
    ok = worst < 0.02 and (not cpus or (max(cpus) < 0.01 and max(wakeups) <= 40))
    print("PASS" if ok else "FAIL")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
