#!/usr/bin/python3
# The peer of sonalyx-cli measure: the same least-squares work in numpy, on a 16-bit
# WAVE file (a 44-byte header): the fundamental (found in a Hann spectrum, then refined by
# Gauss-Newton steps on its frequency) and its harmonics fitted by least squares, and the
# residual's sum of squares. "whole" fits the file as one record, in chunks (normal
# equations summed); "track" fits each block of BLOCK_S seconds on its own. The samples
# are mapped, not read; prints the seconds the fits take.
# Usage: measure_peer.py WAV whole|track HARMONICS [BLOCK_S [FIRST_S]]: with FIRST_S, only
# the blocks of the first FIRST_S seconds (the peer is slow).
import struct
import sys
import time

import numpy as np

CHUNK = 1 << 20


def header(path):
    with open(path, "rb") as f:
        head = f.read(44)
    channels = struct.unpack("<H", head[22:24])[0]
    rate = struct.unpack("<I", head[24:28])[0]
    return channels, float(rate)


def locate(x):
    n = len(x)
    spectrum = np.abs(np.fft.rfft(x * np.hanning(n)))
    k = int(np.argmax(spectrum[1:-1])) + 1
    a, b, c = np.log(spectrum[k - 1 : k + 2] + 1e-300)
    return 2 * np.pi * (k + 0.5 * (a - c) / (a - 2 * b + c)) / n


def columns(t, w, orders, theta=None):
    cols = [np.ones_like(t)]
    z = np.exp(1j * w * t)
    zh = z.copy()
    for h in range(1, orders[-1] + 1):  # e^{ihwt} by products, as the recurrence does
        if h in orders:
            cols += [zh.real.copy(), zh.imag.copy()]
        zh *= z
    if theta is not None:  # the model's derivative against w
        d = np.zeros_like(t)
        for i, h in enumerate(orders):
            d += h * t * (theta[2 + 2 * i] * cols[1 + 2 * i] - theta[1 + 2 * i] * cols[2 + 2 * i])
        cols.append(d)
    return np.stack(cols, axis=1)


def fit(chunks, n, w, orders, theta=None):
    """Normal equations over the chunks: the coefficients, with a Gauss-Newton step on w."""
    p = 1 + 2 * len(orders) + (theta is not None)
    g, r = np.zeros((p, p)), np.zeros(p)
    centre = (n - 1) / 2.0
    for start, x in chunks():
        m = columns(np.arange(start, start + len(x)) - centre, w, orders, theta)
        g += m.T @ m
        r += m.T @ x
    return np.linalg.solve(g, r)


def residual(chunks, n, w, orders, theta):
    centre = (n - 1) / 2.0
    s = 0.0
    for start, x in chunks():
        e = x - columns(np.arange(start, start + len(x)) - centre, w, orders) @ theta
        s += float(e @ e)
    return s


def measure(chunks, n, w, harmonics):
    orders = [h for h in range(1, harmonics + 1) if h * w < np.pi]
    theta = fit(chunks, n, w, orders)
    w += fit(chunks, n, w, orders, theta)[-1]
    theta = fit(chunks, n, w, orders)
    return w, theta, residual(chunks, n, w, orders, theta)


def main():
    path, mode, harmonics = sys.argv[1], sys.argv[2], int(sys.argv[3])
    channels, rate = header(path)
    data = np.memmap(path, dtype="<i2", mode="r", offset=44)
    x = data[0::channels]
    start = time.perf_counter()
    if mode == "whole":
        n = len(x)

        def chunks():
            for at in range(0, n, CHUNK):
                yield at, x[at : at + CHUNK].astype(np.float64)

        middle = x[(n - 8192) // 2 : (n + 8192) // 2].astype(np.float64)
        measure(chunks, n, locate(middle), harmonics)
    else:
        block = int(round(float(sys.argv[4]) * rate))
        end = len(x) if len(sys.argv) < 6 else min(len(x), int(round(float(sys.argv[5]) * rate)))
        for at in range(0, end - block + 1, block):
            b = x[at : at + block].astype(np.float64)
            measure(lambda: iter([(0, b)]), block, locate(b), harmonics)
    print(f"{time.perf_counter() - start:.6f}")


main()
