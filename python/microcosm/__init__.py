"""Reading microcosm runs for analysis: open_run gives one run (text files or
run.nc) as an xarray Dataset, open_ensemble stacks the completed runs of an
ensemble directory along a `run` dimension."""

from .ensemble import open_ensemble
from .runs import open_run

__all__ = ["open_run", "open_ensemble"]
