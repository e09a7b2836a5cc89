#!/usr/bin/python3
"""The truth of measure over a span of a lossy file: the file decoded by ffmpeg, the
fundamental and its harmonics fitted by least squares at the given frequency (numpy),
the noise what the fit leaves in 20 Hz .. 20 kHz by the residual's own spectrum.
Arguments: FILE RATE HZ FROM_S TO_S. Prints a JSON object."""
import json
import subprocess
import sys

import numpy as np


def main():
    path, rate, hz, start, stop = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-f", "f64le", "-ac", "1", "-"],
                         capture_output=True, check=True).stdout
    x = np.frombuffer(raw, "<f8")[int(round(start * rate)):int(round(stop * rate))]
    n = len(x)
    t = (np.arange(n) - (n - 1) / 2) / rate
    orders = [h for h in range(1, 11) if h * hz < rate / 2]
    cols = [np.ones(n)]
    for h in orders:
        cols += [np.cos(2 * np.pi * h * hz * t), np.sin(2 * np.pi * h * hz * t)]
    m = np.stack(cols, axis=1)
    theta = np.linalg.lstsq(m, x, rcond=None)[0]
    r = x - m @ theta
    power = [0.5 * (theta[2 * i + 1] ** 2 + theta[2 * i + 2] ** 2) for i in range(len(orders))]
    f = np.fft.rfftfreq(n, 1 / rate)
    weight = np.where((f >= 20) & (f <= 20000), 2.0, 0.0)
    noise = float(np.sum(weight * np.abs(np.fft.rfft(r)) ** 2) / n ** 2) * n / (n - 2 * len(orders))
    p1 = power[0]
    h = sum(p for o, p in zip(orders[1:], power[1:]) if 20 <= o * hz <= 20000)
    print(json.dumps({"fundamental_dbfs": 10 * np.log10(p1 / 0.5), "thd_db": 10 * np.log10(h / p1),
                      "thd_n_db": 10 * np.log10((h + noise) / p1), "snr_db": 10 * np.log10(p1 / noise)}))


main()
