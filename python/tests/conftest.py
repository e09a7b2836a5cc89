"""Fixtures: a corpus of realistic recordings in the formats Sonalyx reads, and the CLI."""

import json
import os
import subprocess
import wave

import numpy as np
import pytest

CLI = os.environ.get("SONALYX_CLI", "sonalyx-cli")


def cli(*args, check=True):
    """(exit code, stdout, stderr) of sonalyx-cli ARGS."""
    r = subprocess.run([CLI, *map(str, args)], capture_output=True, timeout=300)
    if check and r.returncode != 0:
        raise AssertionError(r.stderr.decode())
    return r.returncode, r.stdout, r.stderr.decode()


def cli_json(*args):
    return json.loads(cli(*args)[1])


def recording(seconds, rate, hz, seed, channels=1):
    """A tone with a 2nd and 3rd harmonic, 50 Hz hum, slow wow and pink-ish noise, in [-1, 1)."""
    rng = np.random.default_rng(seed)
    t = np.arange(int(seconds * rate)) / rate
    phase = 2 * np.pi * hz * t + 0.8 * np.sin(2 * np.pi * 0.7 * t)  # wow
    x = 0.45 * np.sin(phase) + 0.002 * np.sin(2 * phase + 0.3) + 0.0008 * np.sin(3 * phase + 1.1)
    x += 0.001 * np.sin(2 * np.pi * 50 * t)
    white = rng.standard_normal(t.size)
    x += 0.0005 * np.cumsum(white) / np.sqrt(np.arange(1, t.size + 1)) + 0.0003 * white
    if channels == 2:
        x = np.stack([x, 0.5 * np.roll(x, 17)], axis=1)
    return x


def write_wave16(path, x, rate):
    data = np.round(np.clip(x, -1, 1) * 32767).astype("<i2")
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1 if data.ndim == 1 else data.shape[1])
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data.tobytes())
    return data


def ffmpeg(src, dst, *options):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", str(src), *options, str(dst)], check=True, timeout=120)


@pytest.fixture(scope="session")
def corpus(tmp_path_factory):
    """name -> path: WAVE 16-bit mono and stereo, 24-bit, float, FLAC, MP3, Ogg, and broken files."""
    d = tmp_path_factory.mktemp("corpus")
    files = {}
    files["wav16"] = d / "a16.wav"
    write_wave16(files["wav16"], recording(2.0, 44100, 997.0, 1), 44100)
    files["stereo"] = d / "b-stereo.wav"
    write_wave16(files["stereo"], recording(1.5, 48000, 440.0, 2, channels=2), 48000)
    files["wav24"] = d / "c24.wav"
    ffmpeg(files["wav16"], files["wav24"], "-c:a", "pcm_s24le")
    files["float"] = d / "d-float.wav"
    ffmpeg(files["wav16"], files["float"], "-c:a", "pcm_f32le")
    files["flac"] = d / "e.flac"
    ffmpeg(files["stereo"], files["flac"])
    files["mp3"] = d / "f.mp3"
    ffmpeg(files["wav16"], files["mp3"], "-b:a", "192k")
    files["ogg"] = d / "g.ogg"
    ffmpeg(files["stereo"], files["ogg"], "-c:a", "libvorbis")
    files["text"] = d / "h-notes.txt"
    files["text"].write_text("not a sound\n")
    files["empty"] = d / "i-empty.wav"
    files["empty"].write_bytes(b"")
    return files
