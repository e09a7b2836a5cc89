"""sonalyx.dask.batch on a LocalCluster of 4 worker processes equals sonalyx-cli batch."""

import json

import pytest

distributed = pytest.importorskip("distributed")

import sonalyx.dask  # noqa: E402
from conftest import cli  # noqa: E402


def test_rows_on_a_local_cluster_equal_sonalyx_cli_batch(corpus, tmp_path):
    paths = sorted(str(p) for p in corpus.values())
    report = tmp_path / "r.jsonl"
    code, _, err = cli("batch", *paths, "--do", "info,peaks,measure,average", "--window", "hann", "--count", "3",
                       "-o", report, check=False)
    assert code == 1, err
    want = [json.loads(line) for line in report.read_text().splitlines()]

    # Loopback only; the cluster and its workers end with the block.
    with distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None, silence_logs=40) as cluster, \
            distributed.Client(cluster, timeout="60s") as client:
        rows = sonalyx.dask.batch(paths, client=client, do=["info", "peaks", "measure", "average"],
                                  window="hann", count=3, chunk_files=2)
        assert rows == want
        # Folders are walked as sonalyx-cli batch walks them.
        assert sonalyx.dask.batch([str(corpus["wav16"].parent)], client=client, do=["info"]) == \
            [sonalyx.batch_row(p, do=["info"]) for p in paths]
        frame = sonalyx.dask.batch(paths[:2], client=client, do=["measure"], frame=True)
        assert list(frame["path"]) == paths[:2]
        assert "measure.thd_db" in frame.columns


def _faults_of_rows(path, keep):
    """The page faults of a few rows of path on this worker, made by the tasks' own
    function (keep) or by sonalyx.batch_row alone."""
    import resource

    import sonalyx
    import sonalyx.dask

    def faults():
        return resource.getrusage(resource.RUSAGE_SELF).ru_minflt

    def plain(paths, do, options):
        return [sonalyx.batch_row(p, do=do, one_core=True, **options) for p in paths]

    run = sonalyx.dask._rows if keep else plain
    run([path], ["measure", "average"], {"whole": True})
    before = faults()
    run([path] * 4, ["measure", "average"], {"whole": True})
    return faults() - before


def test_a_worker_keeps_freed_memory_for_the_next_file(corpus):
    # Dask's nanny starts its workers with a malloc trim threshold of 64 KiB: every buffer
    # of an analysis would be mapped and faulted in again for each file.
    with distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None, silence_logs=40) as cluster, \
            distributed.Client(cluster, timeout="60s") as client:
        path = str(corpus["wav16"])
        (plain,) = client.run(_faults_of_rows, path, False).values()
        (kept,) = client.run(_faults_of_rows, path, True).values()
    assert kept * 10 < plain, (kept, plain)


def test_chunks_cover_the_files_in_order_ever_smaller():
    files = [f"f{i:04d}" for i in range(2000)]
    chunks = sonalyx.dask._chunks(files, 15)
    assert [f for chunk in chunks for f in chunk] == files
    sizes = [len(c) for c in chunks]
    assert sizes == sorted(sizes, reverse=True)
    assert sizes[0] == 2000 // 30 and sizes[-1] == 1
    assert len(chunks) < 200
    assert [len(c) for c in sonalyx.dask._chunks(files[:5], 15, chunk_files=2)] == [2, 2, 1]
