#!/usr/bin/python3
"""A record for measure's band: 1 kHz at -1 dBFS over pink noise that falls 3 dB an
octave down to the record's lowest bin (its spectrum shaped in numpy), float64 WAVE.
Arguments: OUT SEED SECONDS RATE. Prints the truth in 20 Hz .. 20 kHz as JSON: the
noise's band power by the record's own spectrum."""
import json
import struct
import sys

import numpy as np


def main():
    out, seed, seconds, rate = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
    n = int(seconds * rate)
    spectrum = np.fft.rfft(np.random.default_rng(seed).normal(0.0, 1.0, n))
    f = np.fft.rfftfreq(n, 1.0 / rate)
    spectrum[1:] /= np.sqrt(f[1:])
    spectrum[0] = 0.0
    pink = np.fft.irfft(spectrum, n)
    pink *= np.sqrt(0.5e-6 / np.mean(pink ** 2))
    a1 = 10 ** (-1 / 20)
    x = a1 * np.cos(2 * np.pi * 1000.0 * np.arange(n) / rate + 0.3) + pink
    data = x.astype("<f8").tobytes()
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 8, 8, 64)
    body = b"WAVEfmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<II", 4, n)
    body += b"data" + struct.pack("<I", len(data)) + data
    with open(out, "wb") as w:
        w.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    weight = np.where((f >= 20) & (f <= 20000), 2.0, 0.0)
    noise = float(np.sum(weight * np.abs(np.fft.rfft(pink)) ** 2) / n ** 2)
    p1 = 0.5 * a1 * a1
    print(json.dumps({"snr_db": 10 * np.log10(p1 / noise), "thd_n_db": 10 * np.log10(noise / p1)}))


main()
