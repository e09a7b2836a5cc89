"""Sonalyx's analysis for Python: the figures of ``sonalyx-cli``, from the same code.

Each function runs the command of ``sonalyx-cli`` of the same name inside this process
(the GIL released while it works) and returns what its ``--json`` (or CSV) holds, as
dicts, lists and numpy arrays with the CLI's keys: the numbers are the CLI's to the last
digit. A source is a path, or a numpy array with its ``rate`` in Hz (an int16, int32 or
uint8 array is PCM of that width, a float32 or float64 array float samples with full
scale 1.0; two dimensions are frames × channels), analysed as the WAVE file holding
those samples would be.

Options are the command's, as keywords: ``window="hann"``, ``pos=50``,
``at_sample=4096`` (``--at-sample``), ``whole=True`` (a switch), ``band=(20, 20000)``
(two values). A file the command refuses raises :class:`Error` with the CLI's reason;
options it refuses raise :class:`UsageError`.
"""

import json
import os
import struct
import tempfile

import numpy as np

from . import _sonalyx

__all__ = ["Error", "UsageError", "info", "load", "spectrum", "average", "peaks", "measure",
           "spectrogram", "batch_row", "PRODUCTS"]

#: The products of a batch row, in the row's order.
PRODUCTS = tuple(_sonalyx.product_names())


class Error(Exception):
    """A file the command cannot use; ``reason`` is the CLI's, ``exit_code`` its exit status."""

    def __init__(self, message, reason=None, exit_code=1):
        super().__init__(message)
        self.reason = reason if reason is not None else message
        self.exit_code = exit_code


class UsageError(Error, ValueError):
    """Options the command refuses (its exit status 2)."""


def _option_args(options):
    args = []
    for key, value in options.items():
        if value is None or value is False:
            continue
        name = "--" + key.replace("_", "-")
        if value is True:
            args.append(name)
        elif isinstance(value, (tuple, list)):
            args += [name] + [str(v) for v in value]
        else:
            args += [name, str(value)]
    return args


_WAVE_FORMATS = {  # dtype: (format tag, bits)
    np.dtype(np.uint8): (1, 8),
    np.dtype("<i2"): (1, 16),
    np.dtype("<i4"): (1, 32),
    np.dtype("<f4"): (3, 32),
    np.dtype("<f8"): (3, 64),
}


def _wave_bytes(samples, rate):
    array = np.asarray(samples)
    if array.dtype.kind == "f" and array.dtype != np.float32:
        array = array.astype("<f8")
    array = array.astype(array.dtype.newbyteorder("<"), copy=False)
    if array.dtype not in _WAVE_FORMATS:
        raise TypeError("samples must be uint8, int16, int32, float32 or float64, not %s" % array.dtype)
    if array.ndim == 1:
        array = array[:, None]
    if array.ndim != 2:
        raise TypeError("samples must be one channel (1-D) or frames x channels (2-D)")
    rate = int(rate)
    if rate <= 0:
        raise ValueError("rate must be a positive number of samples a second")
    tag, bits = _WAVE_FORMATS[array.dtype]
    channels = array.shape[1]
    block = channels * bits // 8
    data = np.ascontiguousarray(array).tobytes()
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE" +
            b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)


class _Source:
    """A path as given, or an array written as a WAVE into memory (a memfd), by its /proc name."""

    def __init__(self, source, rate):
        self.fd = None
        if isinstance(source, (str, bytes, os.PathLike)):
            if rate is not None:
                raise TypeError("rate is for an array; a file states its own")
            self.path = os.fsdecode(source)
            self.shown = None
            return
        if rate is None:
            raise TypeError("an array needs its rate in Hz")
        self.fd = os.memfd_create("sonalyx-array")
        os.write(self.fd, _wave_bytes(source, rate))
        self.path = "/proc/self/fd/%d" % self.fd
        self.shown = "<array>"

    def close(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def message(self, err):
        lines = [line for line in err.splitlines() if line]
        text = lines[-1] if lines else "failed"
        if text.startswith("sonalyx-cli: "):
            text = text[len("sonalyx-cli: "):]
        reason = text[len(self.path) + 2:] if text.startswith(self.path + ": ") else text
        if self.shown is not None:
            text = text.replace(self.path, self.shown)
        return text, reason


def _run(command, source, rate, options, extra=()):
    with _Source(source, rate) as src:
        code, out, err = _sonalyx.run(command, list(extra) + _option_args(options) + ["--", src.path])
        if code != 0:
            message, reason = src.message(err)
            raise (UsageError if code == 2 else Error)(message, reason, code)
        return out


def info(path):
    """The header facts of a sound file, as ``sonalyx-cli info --json`` gives them (a dict)."""
    return json.loads(_run("info", path, None, {}, ["--json"]))


def load(path, channel="left"):
    """The samples of a channel (``left``, ``right``, ``mid``, ``side`` or a 1-based number)
    as a load reads them, float64 in the file's own scale, and ``info(path)``."""
    samples, err = _sonalyx.load(os.fsdecode(path), str(channel))
    if samples.size == 0 and err:
        src = _Source(path, None)
        message, reason = src.message(err)
        raise Error(message, reason)
    return samples, info(path)


def _columns(csv_bytes):
    lines = csv_bytes.decode().splitlines()
    header = lines[0].split(",")
    cells = [line.split(",") for line in lines[1:]]
    columns = {}
    for i, name in enumerate(header):
        values = [row[i] for row in cells]
        columns[name] = np.array(values, dtype=np.int64 if name == "bin" else np.float64)
    return columns


def spectrum(source, rate=None, **options):
    """The spectrum of ``sonalyx-cli spectrum`` (its CSV) as a dict of numpy arrays by column:
    the 256 bins of the frame, or a frame of ``length``, or with ``whole=True`` or
    ``from_``/``to`` the span's average."""
    return _columns(_run("spectrum", source, rate, _span_names(options)))


def _span_names(options):
    # from is a Python keyword: from_=2.0 is --from 2.0.
    return {("from" if k == "from_" else k): v for k, v in options.items()}


def average(source, rate=None, **options):
    """The Welch average of ``sonalyx-cli spectrum --whole`` (or of ``from_``/``to``):
    a dict of numpy arrays by the CSV's columns."""
    options = _span_names(options)
    if not any(k in options for k in ("whole", "from", "to")):
        options["whole"] = True
    return spectrum(source, rate, **options)


def peaks(source, rate=None, **options):
    """The strongest tones, as ``sonalyx-cli peaks --json``: a list of dicts."""
    return json.loads(_run("peaks", source, rate, _span_names(options), ["--json"]))


def measure(source, rate=None, **options):
    """THD, THD+N, SNR, SINAD, ENOB, SFDR and the harmonics, as ``sonalyx-cli measure --json``."""
    return json.loads(_run("measure", source, rate, _span_names(options), ["--json"]))


def spectrogram(source, rate=None, size=(1024, 513), **options):
    """The levels of ``sonalyx-cli spectrogram -o X.csv`` (``size`` = time columns, frequency
    rows): ``time_s`` and ``frequency_hz`` arrays and ``levels_db`` (time × frequency)."""
    if isinstance(size, (tuple, list)):
        size = "%dx%d" % tuple(size)
    with tempfile.TemporaryDirectory(prefix="sonalyx-") as folder:
        out = os.path.join(folder, "spectrogram.csv")
        _run("spectrogram", source, rate, _span_names(options), ["-o", out, "--size", size])
        with open(out, "rb") as f:
            lines = f.read().decode().splitlines()
    frequencies = np.array(lines[0].split(",")[1:], dtype=np.float64)
    table = np.array([line.split(",") for line in lines[1:]], dtype=np.float64)
    return {"time_s": table[:, 0], "frequency_hz": frequencies, "levels_db": table[:, 1:]}


def batch_row(path, do=("info", "peaks", "measure", "average"), one_core=False, **options):
    """The row ``sonalyx-cli batch --do ...`` writes for path, as a dict: ``path``, ``size``,
    ``mtime``, each product under its name, ``warnings``, and ``error`` where the file fails."""
    args = _option_args(_span_names(options))
    grouped = []
    for a in args:
        if a.startswith("--"):
            grouped.append([a])
        else:
            grouped[-1].append(a)
    text, _ = _sonalyx.batch_row(os.fsdecode(path), list(do), grouped, "", bool(one_core))
    return json.loads(text)
