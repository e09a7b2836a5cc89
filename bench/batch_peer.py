#!/usr/bin/python3
# The peers of sonalyx-cli batch --do measure,average --whole --window hann --length 4096
# over a list of files (one path a line):
#   loop LIST      a Python loop: per file, numpy's least-squares fit of the fundamental
#                  (found by an interpolated FFT peak) and 10 harmonics with THD, THD+N, SNR,
#                  SINAD, then scipy.signal.welch (Hann, 4096, 50 %). WAVE files are read by
#                  scipy.io.wavfile; FLAC and MP3 are decoded by sonalyx.load (the same decode
#                  batch does). A file that cannot be read is skipped, as an error row.
#   dask LIST N    sonalyx.dask.batch on a LocalCluster of N worker processes (127.0.0.1),
#                  the cluster started before the clock; with REPORT, checks the rows equal it.
# Prints the seconds the work took.
import json
import sys
import time
import warnings

import numpy as np


def measure(x, rate, harmonics=10):
    n = x.size
    window = np.blackman(n)
    spectrum = np.abs(np.fft.rfft((x - x.mean()) * window))
    k = int(np.argmax(spectrum[1:])) + 1
    a, b, c = np.log(spectrum[k - 1:k + 2] + 1e-300)
    f0 = (k + 0.5 * (a - c) / (a - 2 * b + c)) * rate / n
    t = np.arange(n) / rate
    orders = [h for h in range(1, harmonics + 1) if h * f0 < rate / 2]
    basis = [np.ones(n)]
    for h in orders:
        basis += [np.cos(2 * np.pi * h * f0 * t), np.sin(2 * np.pi * h * f0 * t)]
    basis = np.array(basis).T
    coef, *_ = np.linalg.lstsq(basis, x, rcond=None)
    power = [(coef[2 * i + 1] ** 2 + coef[2 * i + 2] ** 2) / 2 for i in range(len(orders))]
    noise = np.mean((x - basis @ coef) ** 2)
    p1, ph = power[0], sum(power[1:])
    return {"fundamental_hz": f0, "thd_db": 10 * np.log10(ph / p1), "thd_n_db": 10 * np.log10((ph + noise) / p1),
            "snr_db": 10 * np.log10(p1 / noise), "sinad_db": 10 * np.log10(p1 / (ph + noise))}


def loop(paths):
    from scipy.io import wavfile
    from scipy.signal import welch
    import sonalyx
    start = time.perf_counter()
    for path in paths:
        try:
            if path.endswith(".wav"):
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore")
                    rate, data = wavfile.read(path, mmap=True)
                x = np.asarray(data[:, 0] if data.ndim == 2 else data, dtype=np.float64)
            else:
                x, facts = sonalyx.load(path)
                rate = facts["sample_rate"]
        except Exception:
            continue
        measure(x, rate)
        welch(x, fs=rate, window="hann", nperseg=4096, noverlap=2048, detrend=False)
    return time.perf_counter() - start


def dask(paths, workers, report=None):
    import distributed
    import sonalyx.dask
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None, silence_logs=40) as cluster, \
            distributed.Client(cluster) as client:
        client.run(lambda: __import__("sonalyx"))  # the module loaded on each worker first
        start = time.perf_counter()
        rows = sonalyx.dask.batch(paths, client=client, do=["measure", "average"], whole=True, window="hann",
                                  length=4096)
        seconds = time.perf_counter() - start
    if report:
        with open(report) as f:
            want = [json.loads(line) for line in f]
        if rows != want:
            print("sonalyx.dask.batch rows differ from sonalyx-cli batch", file=sys.stderr)
            sys.exit(1)
    return seconds


if __name__ == "__main__":
    with open(sys.argv[2]) as f:
        files = [line.rstrip("\n") for line in f if line.strip()]
    if sys.argv[1] == "loop":
        print(f"{loop(files):.6f}")
    else:
        print(f"{dask(files, int(sys.argv[3]), sys.argv[4] if len(sys.argv) > 4 else None):.6f}")
