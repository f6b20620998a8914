#!/usr/bin/env python3
"""Holds the device side of a pseudo-terminal open, so a program can use its other side as
a serial port; prints the port's path on the first line and discards what is written to it."""
import os
import sys
import tty

master, slave = os.openpty()
tty.setraw(slave)
print(os.ttyname(slave), flush=True)
if len(sys.argv) > 1:
    with open(sys.argv[1], "w") as f:
        f.write(os.ttyname(slave) + "\n")
while True:
    try:
        os.read(master, 4096)
    except OSError:
        break
