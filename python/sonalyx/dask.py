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


def _rows(paths, do, options):
    # A worker's thread does one file at a time on its core: files are what spreads.
    return [sonalyx.batch_row(p, do=do, one_core=True, **options) for p in paths]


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
        # A task per chunk of files, several chunks per worker thread: few tasks to schedule,
        # and the last ones small enough that no worker waits long for the slowest.
        threads = max(1, sum(client.nthreads().values()))
        size = chunk_files or max(1, len(files) // (threads * 4))
        chunks = [files[i:i + size] for i in range(0, len(files), size)]
        futures = client.map(_rows, chunks, do=do, options=options, pure=False)
        rows = [row for part in client.gather(futures) for row in part]
    if frame:
        import pandas
        return pandas.json_normalize(rows)
    return rows
