#!/usr/bin/python3
# Prints symmetric windows of scipy.signal.get_window, one coefficient a line, a blank
# line after each window.
# Usage: window_table.py NAME:LENGTH[:PARAMETER] ...
# gaussian's PARAMETER is the standard deviation over half the span, (LENGTH - 1) / 2
# (default 0.4), as sonalyx-cli takes it; scipy takes it in samples.
import sys

from scipy.signal import get_window

for request in sys.argv[1:]:
    parts = request.split(":")
    name, length = parts[0], int(parts[1])
    spec = name if len(parts) < 3 else (name, float(parts[2]))
    if name == "gaussian":
        sigma = 0.4 if len(parts) < 3 else float(parts[2])
        spec = ("gaussian", sigma * (length - 1) / 2.0)
    for w in get_window(spec, length, fftbins=False):
        print(repr(float(w)))
    print()
