#!/usr/bin/python3
# Prints the symmetric window of scipy.signal.get_window, one coefficient a line.
# Usage: window_table.py NAME LENGTH [PARAMETER]
import sys

from scipy.signal import get_window

name, length = sys.argv[1], int(sys.argv[2])
spec = name if len(sys.argv) < 4 else (name, float(sys.argv[3]))
if name == "gaussian":
    # scipy takes the standard deviation in samples; ours is a fraction of half the span.
    sigma = 0.4 if len(sys.argv) < 4 else float(sys.argv[3])
    spec = ("gaussian", sigma * (length - 1) / 2.0)
for w in get_window(spec, length, fftbins=False):
    print(repr(float(w)))
