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
