"""The rows of ``sonalyx-cli batch``, the files spread over a Dask cluster.

::

    from dask.distributed import Client
    import sonalyx.dask
    rows = sonalyx.dask.batch(["corpus/"], client=Client("tcp://scheduler:8786"),
                              do=["info", "measure"], recursive=True)
"""

import os

import sonalyx


def collect_files(paths, recursive=False):
    """The files as ``sonalyx-cli batch`` takes them: a folder's regular files (hidden ones
    left out; every depth with ``recursive``), any other name as given; sorted by their
    bytes, each once."""
    files = set()
    for name in paths:
        name = os.fsdecode(name)
        if os.path.isdir(name):
            for folder, dirs, names in os.walk(name):
                dirs[:] = sorted(d for d in dirs if not d.startswith(".")) if recursive else []
                for n in names:
                    full = os.path.join(folder, n)
                    if not n.startswith(".") and os.path.isfile(full):
                        files.add(full)
        else:
            files.add(name)
    return sorted(files, key=os.fsencode)


_KEEPS_FREED_MEMORY = False


def _keep_freed_memory():
    """Lets this worker process keep the memory a file's analysis frees for the next file.

    Dask's nanny starts its workers with MALLOC_TRIM_THRESHOLD_=65536, which also fixes
    glibc's mmap threshold at 128 KiB: every buffer of an analysis (a ten-second file's
    samples are 3.5 MB of doubles) is then mapped, faulted in page by page and unmapped
    again, some 40 % more CPU time a file. The limits set here are those glibc's own
    sliding ones reach (32 MiB, trimmed past twice that)."""
    global _KEEPS_FREED_MEMORY
    if _KEEPS_FREED_MEMORY:
        return
    _KEEPS_FREED_MEMORY = True
    try:
        import ctypes
        libc = ctypes.CDLL(None)
        m_trim_threshold, m_mmap_threshold = -1, -3
        libc.mallopt(m_mmap_threshold, 32 << 20)
        libc.mallopt(m_trim_threshold, 64 << 20)
    except (OSError, AttributeError):
        pass  # not glibc: its allocator as it is


def _rows(paths, do, options):
    # A worker's thread does one file at a time on its core: files are what spreads.
    _keep_freed_memory()
    return [sonalyx.batch_row(p, do=do, one_core=True, **options) for p in paths]


def _chunks(files, threads, chunk_files=None):
    """The files in chunks, a task each: large ones first, then smaller and smaller (each
    a share of what is left), so that there are few tasks to schedule and at the end no
    worker waits long for the slowest."""
    if chunk_files:
        return [files[i:i + chunk_files] for i in range(0, len(files), chunk_files)]
    chunks, at = [], 0
    while at < len(files):
        size = max(1, (len(files) - at) // (2 * threads))
        chunks.append(files[at:at + size])
        at += size
    return chunks


def batch(paths, client=None, do=("info", "peaks", "measure", "average"), recursive=False,
          frame=False, chunk_files=None, **options):
    """The rows ``sonalyx-cli batch`` makes for paths (files or folders), in its order (the
    sorted paths), computed on the workers of ``client`` (a ``dask.distributed.Client``;
    None: the current one, else threads of this process). ``options`` are the products'
    options as for :func:`sonalyx.batch_row`. A list of dicts, or with ``frame=True`` a
    pandas DataFrame (nested keys joined by '.')."""
    files = collect_files(paths, recursive)
    do = list(do)
    if client is None:
        try:
            from distributed import get_client
            client = get_client()
        except (ImportError, ValueError):
            client = None
    if client is None:
        from concurrent.futures import ThreadPoolExecutor
        with ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
            rows = list(pool.map(lambda p: sonalyx.batch_row(p, do=do, one_core=True, **options), files))
    else:
        threads = max(1, sum(client.nthreads().values()))
        chunks = _chunks(files, threads, chunk_files)
        futures = client.map(_rows, chunks, do=do, options=options, pure=False)
        # Each chunk's rows taken in as it is done, while the workers go on with the others.
        from distributed import as_completed
        index = {future.key: i for i, future in enumerate(futures)}
        parts = [None] * len(futures)
        for future, part in as_completed(futures, with_results=True):
            parts[index[future.key]] = part
        rows = [row for part in parts for row in part]
    if frame:
        import pandas
        return pandas.json_normalize(rows)
    return rows
