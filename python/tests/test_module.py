"""The module's results are the CLI's, digit for digit, on every format; arrays too."""

import json
import sys
import threading
import time
import wave

import numpy as np
import pytest

import sonalyx
from conftest import cli, cli_json, recording, write_wave16

SOUNDS = ["wav16", "stereo", "wav24", "float", "flac", "mp3", "ogg"]


def csv_columns(text):
    lines = text.decode().splitlines()
    header = lines[0].split(",")
    rows = [line.split(",") for line in lines[1:]]
    return {name: np.array([r[i] for r in rows], dtype=float) for i, name in enumerate(header)}


def assert_columns_equal(got, want):
    assert list(got) == list(want)
    for name in want:
        np.testing.assert_array_equal(got[name], want[name], err_msg=name)


@pytest.mark.parametrize("name", SOUNDS)
def test_figures_equal_the_cli(corpus, name):
    path = corpus[name]
    assert sonalyx.info(path) == cli_json("info", path, "--json")
    assert sonalyx.peaks(path, window="blackman-harris", count=4) == \
        cli_json("peaks", path, "--window", "blackman-harris", "--count", "4", "--json")
    assert sonalyx.measure(path, whole=True, harmonics=5) == \
        cli_json("measure", path, "--whole", "--harmonics", "5", "--json")
    assert sonalyx.measure(path, channel="mid", length=8192, window="hann", band=(20, 15000)) == \
        cli_json("measure", path, "--channel", "mid", "--length", "8192", "--window", "hann", "--band", "20", "15000",
                 "--json") if sonalyx.info(path)["channels"] == 2 else True
    assert_columns_equal(sonalyx.spectrum(path, pos=50), csv_columns(cli("spectrum", path, "--pos", "50")[1]))
    assert_columns_equal(sonalyx.average(path, length=2048, window="hann"),
                         csv_columns(cli("spectrum", path, "--whole", "--length", "2048", "--window", "hann")[1]))


def test_spectrogram_equals_the_cli_csv(corpus, tmp_path):
    path = corpus["flac"]
    out = tmp_path / "s.csv"
    cli("spectrogram", path, "-o", out, "--size", "40x33", "--from", "0.2")
    lines = out.read_text().splitlines()
    s = sonalyx.spectrogram(path, size=(40, 33), from_=0.2)
    np.testing.assert_array_equal(s["frequency_hz"], np.array(lines[0].split(",")[1:], dtype=float))
    table = np.array([line.split(",") for line in lines[1:]], dtype=float)
    np.testing.assert_array_equal(s["time_s"], table[:, 0])
    np.testing.assert_array_equal(s["levels_db"], table[:, 1:])
    assert s["levels_db"].shape == (40, 33)


def test_load_gives_the_samples_of_the_file(corpus):
    with wave.open(str(corpus["stereo"])) as w:
        raw = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, 2)
    right, facts = sonalyx.load(corpus["stereo"], channel="right")
    np.testing.assert_array_equal(right, raw[:, 1].astype(float))
    assert facts["channels"] == 2 and facts["sample_rate"] == 48000
    mid, _ = sonalyx.load(corpus["stereo"], channel="mid")
    np.testing.assert_array_equal(mid, (raw[:, 0].astype(float) + raw[:, 1]) / 2)


def test_an_array_is_analysed_as_the_wave_of_its_samples(corpus, tmp_path):
    rate = 32000
    x = recording(1.0, rate, 1234.5, 9)
    path = tmp_path / "x.wav"
    pcm = write_wave16(path, x, rate)
    assert sonalyx.measure(pcm, rate=rate, whole=True) == sonalyx.measure(path, whole=True)
    assert sonalyx.peaks(pcm, rate=rate, length=4096) == sonalyx.peaks(path, length=4096)
    assert_columns_equal(sonalyx.average(pcm, rate=rate), sonalyx.average(path))
    # The harmonics' levels: what a least-squares fit of the series to a steady tone gives.
    t = np.arange(rate) / rate
    steady = 0.45 * np.sin(2 * np.pi * 1234.5 * t) + 0.002 * np.sin(2 * np.pi * 2469 * t + 0.3) + \
        0.0008 * np.sin(2 * np.pi * 3703.5 * t + 1.1) + 0.0003 * np.random.default_rng(4).standard_normal(t.size)
    basis = [np.ones_like(t)]
    for k in (1, 2, 3):
        basis += [np.cos(2 * np.pi * k * 1234.5 * t), np.sin(2 * np.pi * k * 1234.5 * t)]
    c = np.linalg.lstsq(np.array(basis).T, steady, rcond=None)[0]
    amp = [np.hypot(c[2 * k - 1], c[2 * k]) for k in (1, 2, 3)]
    # Float samples: full scale 1.0, as a 64-bit float WAVE of them reads.
    m = sonalyx.measure(steady, rate=rate, whole=True, harmonics=3)
    assert abs(m["fundamental_hz"] - 1234.5) < 0.001
    assert abs(m["fundamental_dbfs"] - 20 * np.log10(amp[0])) < 0.01
    for h in m["harmonics"]:
        assert abs(h["level_dbc"] - 20 * np.log10(amp[h["order"] - 1] / amp[0])) < 0.05, h
    with pytest.raises(TypeError):
        sonalyx.measure(x)  # an array needs its rate


def test_errors_are_exceptions_with_the_cli_reasons(corpus):
    for name in ("text", "empty"):
        path = corpus[name]
        code, _, err = cli("measure", path, "--json", check=False)
        assert code == 1
        with pytest.raises(sonalyx.Error) as e:
            sonalyx.measure(path)
        assert str(e.value) == err.strip()[len("sonalyx-cli: "):]
        assert e.value.reason == err.strip()[len("sonalyx-cli: " + str(path) + ": "):]
        with pytest.raises(sonalyx.Error):
            sonalyx.load(path)
    with pytest.raises(sonalyx.UsageError) as e:
        sonalyx.peaks(corpus["wav16"], window="triangle-ish")
    assert "unknown window kind" in str(e.value)
    assert isinstance(e.value, ValueError)
    with pytest.raises(sonalyx.Error):
        sonalyx.info(corpus["wav16"].parent / "missing.wav")


def test_the_gil_is_released_while_a_command_works(tmp_path, monkeypatch):
    rate = 48000
    # The command's own span, timed around the binding that runs it.
    spans = []
    run = sonalyx._sonalyx.run

    def timed_run(*args):
        entered = time.perf_counter()
        try:
            return run(*args)
        finally:
            spans.append((entered, time.perf_counter()))

    monkeypatch.setattr(sonalyx._sonalyx, "run", timed_run)

    def ticks_beside(path):
        done = threading.Event()

        def work():
            try:
                sonalyx.average(path, length=65536, overlap=0.99)
            finally:
                done.set()

        # With the switch interval this long no thread is made to give the GIL up: a call
        # that held it would stop the loop below for the whole call, however idle the
        # machine; the loop sleeps between ticks, so that it waits on no core either.
        interval = sys.getswitchinterval()
        sys.setswitchinterval(1000.0)
        try:
            worker = threading.Thread(target=work)
            worker.start()
            ticks = []
            while not done.is_set():
                ticks.append(time.perf_counter())
                time.sleep(0.001)
            worker.join()
        finally:
            sys.setswitchinterval(interval)
        return ticks

    # A longer recording until the call lasts long enough to tell, on a fast machine too.
    seconds = 180.0
    for _ in range(4):
        path = tmp_path / "long.wav"
        write_wave16(path, recording(seconds, rate, 1000.0, 3), rate)
        spans.clear()
        ticks = ticks_beside(path)
        assert len(spans) == 1
        entered, left = spans[0]
        took = left - entered
        if took > 0.2:
            break
        seconds *= max(2.0, 0.4 / max(took, 1e-3))
    assert took > 0.2, "the work is too short to tell"
    inside = [entered] + [t for t in ticks if entered < t < left] + [left]
    longest = max(b - a for a, b in zip(inside, inside[1:]))
    # Holding the GIL, the loop would stand still for the whole call.
    assert longest < took / 2, (longest, took, len(inside) - 2)


def test_batch_row_equals_the_row_of_sonalyx_cli_batch(corpus, tmp_path):
    report = tmp_path / "r.jsonl"
    paths = sorted(str(p) for p in corpus.values())
    code, _, err = cli("batch", *paths, "--do", "info,measure,average", "--length", "1024", "-o", report, check=False)
    assert code == 1, err  # the broken files
    rows = [json.loads(line) for line in report.read_text().splitlines()]
    assert [r["path"] for r in rows] == paths
    for row in rows:
        assert sonalyx.batch_row(row["path"], do=["info", "measure", "average"], length=1024) == row
    assert sum("error" in r for r in rows) == 2
