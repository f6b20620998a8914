#!/usr/bin/python3
"""Oracle for the OMM readers: TEME positions from python3-sgp4's own OMM reader.

Usage: omm_states.py FILE.csv|FILE.xml MINUTES...
Output, one line per record and time:  NORAD_CAT_ID MINUTES X_KM Y_KM Z_KM
"""
import sys

from sgp4 import omm
from sgp4.api import Satrec


def main():
    path = sys.argv[1]
    minutes = [float(m) for m in sys.argv[2:]]
    with open(path, newline='') as f:
        records = list(omm.parse_xml(f) if path.endswith('.xml') else omm.parse_csv(f))
    for fields in records:
        sat = Satrec()
        omm.initialize(sat, fields)
        for t in minutes:
            error, r, _ = sat.sgp4_tsince(t)
            if error == 0:
                print(fields['NORAD_CAT_ID'], t, '%.12f %.12f %.12f' % tuple(r))


if __name__ == '__main__':
    main()
