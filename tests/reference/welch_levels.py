#!/usr/bin/python3
# The levels of scipy.signal.welch over a span of a WAVE file's first channel, one bin a
# line: "level_dbfs,density_dbfs_hz", each 10 log10 of the power over a full-scale sine's.
# max is the greatest per-frame value of scipy.signal.spectrogram (a peak hold).
# Usage: welch_levels.py WAV WINDOW_FILE NOVERLAP mean|median|max START COUNT
import sys

import numpy as np
from scipy.io import wavfile
from scipy.signal import spectrogram, welch

path, window_file, noverlap, average, start, count = sys.argv[1:7]
rate, data = wavfile.read(path)
if data.ndim > 1:
    data = data[:, 0]
if data.dtype == np.uint8:
    full_scale = 128.0
    x = data.astype(np.float64) - 128.0
else:
    full_scale = float(2 ** (8 * data.dtype.itemsize - 1))
    x = data.astype(np.float64)
x = x[int(start):int(start) + int(count)]
window = np.loadtxt(window_file)
columns = []
for scaling in ("spectrum", "density"):
    common = dict(fs=rate, window=window, nperseg=len(window), noverlap=int(noverlap), detrend=False, scaling=scaling)
    if average == "max":
        _, _, p = spectrogram(x, mode="psd", **common)
        p = p.max(axis=-1)
    else:
        _, p = welch(x, average=average, **common)
    with np.errstate(divide="ignore"):
        columns.append(10.0 * np.log10(p / (full_scale * full_scale / 2.0)))
for level, density in zip(*columns):
    print(f"{level!r},{density!r}")
