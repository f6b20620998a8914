#!/usr/bin/python3
"""Writes an OMM CSV of COUNT records in CelesTrak's column order, the records of a small
CSV repeated with fresh catalogue numbers and slightly moved elements.

Usage: make_omm_csv.py TEMPLATE.csv COUNT > OUT.csv
"""
import csv
import sys

with open(sys.argv[1], newline='') as f:
    rows = list(csv.DictReader(f))
count = int(sys.argv[2])
out = csv.DictWriter(sys.stdout, fieldnames=list(rows[0].keys()), lineterminator='\r\n')
out.writeheader()
for k in range(count):
    row = dict(rows[k % len(rows)])
    row['NORAD_CAT_ID'] = str(10000 + k)
    row['OBJECT_NAME'] = '%s %d' % (row['OBJECT_NAME'], k)
    row['MEAN_ANOMALY'] = '%.4f' % ((float(row['MEAN_ANOMALY']) + k * 0.37) % 360.0)
    out.writerow(row)
