#!/usr/bin/python3
"""The reference fit for measure's benchmark: the fundamental and its harmonics by
least squares in numpy, the fundamental's frequency refined on the residual's sum of
squares. Reads float64 samples (full scale 1.0); prints one JSON object."""
import json
import sys

import numpy as np


def main():
    path, rate, harmonics = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
    x = np.fromfile(path, dtype="<f8")
    n = len(x)
    t = np.arange(n) - (n - 1) / 2.0
    spectrum = np.abs(np.fft.rfft(x * np.hanning(n)))
    k = int(np.argmax(spectrum[1:])) + 1
    a, b, c = np.log(spectrum[k - 1 : k + 2])
    w = 2 * np.pi * (k + 0.5 * (a - c) / (a - 2 * b + c)) / n
    orders = [h for h in range(1, harmonics + 1) if h * w < np.pi]

    def fit(w):
        cols = [np.ones(n)]
        for h in orders:
            cols += [np.cos(h * w * t), np.sin(h * w * t)]
        m = np.stack(cols, axis=1)
        theta = np.linalg.lstsq(m, x, rcond=None)[0]
        return theta, float(np.sum((x - m @ theta) ** 2))

    step = 0.1 / n
    for _ in range(6):  # the vertex of the parabola through three sums of squares
        r = [fit(w + d)[1] for d in (-step, 0.0, step)]
        curve = r[0] - 2 * r[1] + r[2]
        if curve > 0:
            w += np.clip(0.5 * step * (r[0] - r[2]) / curve, -step, step)
        step *= 0.1
    theta, rss = fit(w)
    power = [0.5 * (theta[2 * i + 1] ** 2 + theta[2 * i + 2] ** 2) for i in range(len(orders))]
    noise = rss / (n - len(theta))
    p1, h = power[0], sum(power[1:])
    print(json.dumps({
        "fundamental_hz": w / (2 * np.pi) * rate,
        "thd_db": 10 * np.log10(h / p1),
        "thd_n_db": 10 * np.log10((h + noise) / p1),
        "snr_db": 10 * np.log10(p1 / noise),
        "level_dbc": [10 * np.log10(p / p1) for p in power[1:]],
    }))


main()
