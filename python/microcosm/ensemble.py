"""An ensemble directory: runs.tsv (tab-separated, with a header: run_id,
point, replicate, seed, dir, then one column per overridden key) and one run
directory per line, `dir` relative to the ensemble directory."""

import json
import os

import pandas as pd
import xarray as xr

from .runs import open_run

RUNS_TABLE = "runs.tsv"

# Variables that describe the model rather than one run: taken from the first
# run instead of being stacked.
_SHARED = ("population_name", "population_code")


def _completed(run_dir):
    try:
        with open(os.path.join(run_dir, "run.json")) as f:
            return json.load(f).get("status") == "completed"
    except (OSError, ValueError):
        return False


def open_ensemble(path):
    """The completed runs of the ensemble in directory `path`, stacked along
    `run` (its coordinate the run_id), with every other column of runs.tsv as
    a coordinate along `run`. Runs that are missing, still running or stopped
    are left out. Runs whose registries or steps differ are aligned, NaN
    where a run lacks a value."""
    table = pd.read_csv(os.path.join(path, RUNS_TABLE), sep="\t", dtype={"dir": str})
    datasets, rows = [], []
    for _, row in table.iterrows():
        run_dir = os.path.join(path, row["dir"])
        if not _completed(run_dir):
            continue
        datasets.append(open_run(run_dir))
        rows.append(row)
    if not datasets:
        raise ValueError("%s holds no completed run" % path)
    shared = datasets[0][[name for name in _SHARED if name in datasets[0]]]
    stacked = xr.concat([ds.drop_vars(list(shared.data_vars)) for ds in datasets], dim="run", join="outer",
                        combine_attrs="drop_conflicts")
    chosen = pd.DataFrame(rows).reset_index(drop=True)
    coords = {"run": ("run", chosen["run_id"].to_numpy())}
    for column in chosen.columns:
        if column != "run_id":
            coords[column] = ("run", chosen[column].to_numpy())
    stacked = stacked.assign_coords(coords)
    for name in shared.data_vars:
        stacked[name] = shared[name]
    return stacked
