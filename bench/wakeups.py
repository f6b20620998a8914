#!/usr/bin/env python3
"""Measures how often the real program wakes up, and the CPU it uses, on each screen that
waits for the operator.

For each screen the program is left alone for --seconds (default 10) and these figures are
taken from /proc:

  wake-ups per second: the growth of voluntary_ctxt_switches + nonvoluntary_ctxt_switches
                       in /proc/PID/status, and the two apart:
    sleeps:            the voluntary ones, every return from a sleep in the kernel (the
                       program's own wake-ups);
    preempted:         the nonvoluntary ones, the processor taken from the program while it
                       runs. These are not wake-ups of the program: most come from the kernel
                       worker that carries each write to a pseudo-terminal on to its reader
                       (tmux here), which often runs at once on the writer's core; the rest
                       from other work on a busy machine. They grow with the frames written,
                       at most one per write;
  writes per sleep:    the growth of syscw in /proc/PID/io (write calls) per voluntary switch.
                       Nothing is sent to the transceiver on these screens, so every write is
                       the terminal's: one per screen shown when each shown screen goes out
                       whole, as it should (below 1 where some waits show nothing new);
  CPU:                 the growth of the first field of /proc/PID/schedstat (nanoseconds on
                       a core), as a share of one core.

Goals: at most 3 wake-ups a second on a screen with a clock (manual panel, satellite menu),
none to speak of on a screen without one (port prompt, main menu, a line input), at most 40
a second while the scan runs, and CPU under 1% of one core everywhere.

The program runs in a private tmux server (80x25); COM1 is a pseudo-terminal whose other side
this script holds open and drains; the data drive is a fresh directory (the schedule file is
created with its defaults, so nothing fires during the scan).

usage: bench/wakeups.py [--binary build/orbctlc] [--seconds 10] [--screens NAME,...]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SOCKET = "orbctl-wakeups-%d" % os.getpid()
SESSION = "wake"

# Each screen: its name, the keys that lead to it from the previous one, the text that shows
# it has been reached, the keys that leave it again (for the next screen's route), and the
# most wake-ups a second it may take.
SCREENS = [
    ("port prompt", [], "WHICH COM", [], 1),
    ("main menu", ["1"], "MANUAL CONTROL", [], 1),
    ("manual panel", ["M"], "Enter Frequency", ["Q"], 3),
    ("satellite menu", ["S"], "RUN PROGRAM AGAINST", [], 3),
    ("line input", ["B"], "ENTER E - Edit", ["Enter"], 1),
    ("scan", ["A"], "SCAN ON AT FILE", ["S"], 40),
]


def tmux(*args, check=True):
    return subprocess.run(["tmux", "-L", SOCKET, *args], check=check, capture_output=True,
                          text=True).stdout


def screen_text():
    return tmux("capture-pane", "-p", "-t", SESSION, check=False)


def wait_for(text, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if text in screen_text():
            return
        time.sleep(0.05)
    raise RuntimeError("screen never showed %r:\n%s" % (text, screen_text()))


def switches(pid):
    """The voluntary and the nonvoluntary context switches of the process so far."""
    counts = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            name, _, value = line.partition(":")
            if name in ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"):
                counts[name] = int(value)
    return counts["voluntary_ctxt_switches"], counts["nonvoluntary_ctxt_switches"]


def write_calls(pid):
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            name, _, value = line.partition(":")
            if name == "syscw":
                return int(value)
    raise RuntimeError("no syscw in /proc/%d/io" % pid)


def cpu_ns(pid):
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


def measure(pid, seconds):
    s0, w0, c0, t0 = switches(pid), write_calls(pid), cpu_ns(pid), time.monotonic()
    time.sleep(seconds)
    s1, w1, c1, t1 = switches(pid), write_calls(pid), cpu_ns(pid), time.monotonic()
    span = t1 - t0
    sleeps = s1[0] - s0[0]
    writes_per_sleep = (w1 - w0) / sleeps if sleeps else 0.0
    return (sleeps / span, (s1[1] - s0[1]) / span, writes_per_sleep, (c1 - c0) / 1e9 / span)


def drain(fd):
    while True:
        try:
            if not os.read(fd, 4096):
                return
        except OSError:
            return


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", default="build/orbctlc")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--screens", default="",
                        help="comma-separated names to measure (default: all)")
    args = parser.parse_args()
    if shutil.which("tmux") is None:
        sys.exit("tmux is needed")
    wanted = {s.strip() for s in args.screens.split(",") if s.strip()}

    workdir = tempfile.mkdtemp(prefix="orbctl-wakeups-")
    master, slave = os.openpty()  # the slave stays open so the program's reopen never hangs up
    threading.Thread(target=drain, args=(master,), daemon=True).start()
    ok = True
    try:
        env = {"ORBCTL_COM1": os.ttyname(slave), "ORBCTL_DRIVE_C": workdir}
        command = "exec env %s %s" % (" ".join("%s='%s'" % kv for kv in env.items()),
                                      os.path.abspath(args.binary))
        tmux("-f", "/dev/null", "new-session", "-d", "-s", SESSION, "-x", "80", "-y", "25",
             command)
        pid = int(tmux("display", "-p", "-t", SESSION, "#{pane_pid}").strip())
        print("%-16s %12s %8s %10s %8s %10s" % ("screen", "wake-ups/s", "sleeps", "preempted",
                                                   "writes", "CPU"))
        for name, route, shown, leave, goal in SCREENS:
            for key in route:
                tmux("send-keys", "-t", SESSION, key)
            wait_for(shown)
            time.sleep(0.5)  # let the screen settle after the keys
            if not wanted or name in wanted:
                sleeps, preempted, writes, cpu = measure(pid, args.seconds)
                rate = sleeps + preempted
                good = rate <= goal and cpu < 0.01
                ok = ok and good
                print("%-16s %12.1f %8.1f %10.1f %8.2f %9.2f%%  (goal <= %d/s, < 1%%)%s" %
                      (name, rate, sleeps, preempted, writes, cpu * 100, goal,
                       "" if good else "  OVER"), flush=True)
            for key in leave:
                tmux("send-keys", "-t", SESSION, key)
                time.sleep(0.3)
        for key in ("Q", "Q", "Enter"):
            tmux("send-keys", "-t", SESSION, key)
            time.sleep(0.3)
    finally:
        tmux("kill-server", check=False)
        os.close(slave)
        os.close(master)
        shutil.rmtree(workdir, ignore_errors=True)
    print("PASS" if ok else "FAIL")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
