#!/usr/bin/python3
"""Independent reference for look angles and passes.

TEME states come from python3-sgp4 (Debian's package, run as an oracle); the conversion to
the station's view is written here on its own (Greenwich mean sidereal time, WGS-84
station, east-north-up) and the passes are found by brute force: a sample every few
seconds, crossings by bisection, the highest point by dense sampling and golden section.

Input on stdin, one case a line, fields separated by '|':
    CASE_ID|LINE1|LINE2|LAT_DEG|LON_DEG|HEIGHT_M|START_UNIX|END_UNIX|MIN_EL_DEG|STEP_S
Output, one line per pass:
    CASE_ID AOS LOS MAX_EL_TIME MAX_EL AOS_AZ LOS_AZ IN_PROGRESS
and for look-angle checks, with a case whose STEP_S is negative, one line per sample
(every -STEP_S seconds from START to END):
    CASE_ID look TIME AZ EL RANGE RANGE_RATE
"""
import math
import sys

from sgp4.api import Satrec, WGS72

A_KM = 6378.137
F = 1.0 / 298.257223563
E2 = F * (2.0 - F)
OMEGA_EARTH = 7.292115146706979e-5


def gmst(jd_whole, jd_fraction):
    t = ((jd_whole - 2451545.0) + jd_fraction) / 36525.0
    seconds = (-6.2e-6 * t ** 3 + 0.093104 * t ** 2
               + (876600.0 * 3600.0 + 8640184.812866) * t + 67310.54841)
    return math.radians(seconds / 240.0) % (2.0 * math.pi)


class View:
    def __init__(self, line1, line2, lat, lon, height_m):
        self.sat = Satrec.twoline2rv(line1, line2, WGS72)
        self.lat = math.radians(lat)
        self.lon = math.radians(lon)
        n = A_KM / math.sqrt(1.0 - E2 * math.sin(self.lat) ** 2)
        h = height_m / 1000.0
        self.station = ((n + h) * math.cos(self.lat) * math.cos(self.lon),
                        (n + h) * math.cos(self.lat) * math.sin(self.lon),
                        (n * (1.0 - E2) + h) * math.sin(self.lat))

    def look(self, unix):
        days = unix / 86400.0
        jd_whole = 2440587.5 + math.floor(days)
        jd_fraction = days - math.floor(days)
        error, r, v = self.sat.sgp4(jd_whole, jd_fraction)
        if error:
            raise RuntimeError("sgp4 error %d at %f" % (error, unix))
        theta = gmst(jd_whole, jd_fraction)
        c, s = math.cos(theta), math.sin(theta)
        rx, ry, rz = c * r[0] + s * r[1], -s * r[0] + c * r[1], r[2]
        vx = c * v[0] + s * v[1] + OMEGA_EARTH * ry
        vy = -s * v[0] + c * v[1] - OMEGA_EARTH * rx
        vz = v[2]
        dx, dy, dz = rx - self.station[0], ry - self.station[1], rz - self.station[2]
        sl, cl = math.sin(self.lat), math.cos(self.lat)
        so, co = math.sin(self.lon), math.cos(self.lon)
        east = -so * dx + co * dy
        north = -sl * co * dx - sl * so * dy + cl * dz
        up = cl * co * dx + cl * so * dy + sl * dz
        rng = math.sqrt(dx * dx + dy * dy + dz * dz)
        az = math.degrees(math.atan2(east, north)) % 360.0
        el = math.degrees(math.asin(up / rng))
        rate = (dx * vx + dy * vy + dz * vz) / rng
        return az, el, rng, rate


def crossing(view, a, b, min_el):
    fa = view.look(a)[1] - min_el
    while b - a > 1e-4:
        m = 0.5 * (a + b)
        fm = view.look(m)[1] - min_el
        if (fm >= 0.0) == (fa >= 0.0):
            a, fa = m, fm
        else:
            b = m
    return 0.5 * (a + b)


def highest(view, a, b):
    best_t, best_el = a, -91.0
    t = a
    while t <= b:
        el = view.look(t)[1]
        if el > best_el:
            best_t, best_el = t, el
        t += 1.0
    lo, hi = max(a, best_t - 1.0), min(b, best_t + 1.0)
    g = (math.sqrt(5.0) - 1.0) / 2.0
    while hi - lo > 1e-3:
        c, d = hi - g * (hi - lo), lo + g * (hi - lo)
        if view.look(c)[1] > view.look(d)[1]:
            hi = d
        else:
            lo = c
    t = 0.5 * (lo + hi)
    return t, view.look(t)[1]


def passes(case_id, view, start, end, min_el, step):
    out = []
    t = start
    up = view.look(t)[1] >= min_el
    aos = start if up else None
    in_progress = up
    while True:
        nxt = t + step
        now_up = view.look(nxt)[1] >= min_el
        if now_up != up:
            x = crossing(view, t, nxt, min_el)
            if not up:
                if x >= end:
                    break
                aos, in_progress = x, False
            else:
                out.append((aos, x, in_progress))
            up = now_up
        t = nxt
        if (not up and t >= end) or t >= end + 86400.0:
            break
    for aos, los, in_progress in out:
        max_t, max_el = highest(view, aos, los)
        print("%s %.3f %.3f %.3f %.4f %.4f %.4f %d" % (
            case_id, aos, los, max_t, max_el, view.look(aos)[0], view.look(los)[0],
            1 if in_progress else 0))


def main():
    for line in sys.stdin:
        line = line.rstrip("\n")
        if not line:
            continue
        f = line.split("|")
        view = View(f[1], f[2], float(f[3]), float(f[4]), float(f[5]))
        start, end, min_el, step = float(f[6]), float(f[7]), float(f[8]), float(f[9])
        if step < 0:
            t = start
            while t <= end:
                az, el, rng, rate = view.look(t)
                print("%s look %.3f %.6f %.6f %.6f %.9f" % (f[0], t, az, el, rng, rate))
                t += -step
        else:
            passes(f[0], view, start, end, min_el, step)
    sys.stdout.flush()


main()
