#!/usr/bin/python3
# The peer of sonalyx-cli's whole-file average: scipy.signal.welch over the left channel of
# a 16-bit stereo WAVE file (a 44-byte header), Hann window, 50 % overlap, no detrending.
# The samples are mapped, not read; prints the seconds welch takes.
# Usage: welch_peer.py WAV LENGTH [mean|median]
import sys
import time

import numpy as np
from scipy.signal import get_window, welch

path, length = sys.argv[1], int(sys.argv[2])
average = sys.argv[3] if len(sys.argv) > 3 else "mean"
data = np.memmap(path, dtype="<i2", mode="r", offset=44)
left = data[0::2]
window = get_window("hann", length, fftbins=False)
start = time.perf_counter()
welch(left, fs=44100.0, window=window, nperseg=length, noverlap=length // 2, detrend=False, average=average)
print(f"{time.perf_counter() - start:.6f}")
