"""One run as an xarray Dataset, from its text files or from run.nc.

Both give the same variables, coordinates and attributes:

  population_size        (step, population, z, y, x)    organisms per cell
  ns_concentration       (step, ns_substrate, z, y, x)  mol/l per cell
  ss_concentration       (step, ss_substrate, z, y, x)  mol/l per cell
  population_total       (step, population)             popSize.txt
  ns_mean_concentration  (step, ns_substrate)           dump.substr.txt, NS part
  ss_mean_concentration  (step, ss_substrate)           dump.substr.txt, SS part
  population_name, population_code (population)         labels and popCodes.txt
  event_step, event_text (event)                        every event of the run

Values are single precision, as the text files show them; a population that
entered the registry after a step is NaN there.
"""

import json
import os
import re

import numpy as np
import xarray as xr

from . import names as model_names

NETCDF_FILE = "run.nc"

# What run.nc says of every variable; the text reader says the same.
VARIABLE_ATTRS = {
    "step": {"long_name": "iteration"},
    "z": {"long_name": "cell z, counted from 1", "axis": "Z"},
    "y": {"long_name": "cell y, counted from 1", "axis": "Y"},
    "x": {"long_name": "cell x, counted from 1", "axis": "X"},
    "population": {"long_name": "registry number"},
    "population_name": {"long_name": "population label"},
    "population_code": {"long_name": "genome code"},
    "ns_substrate": {"long_name": "substrate name"},
    "ss_substrate": {"long_name": "substrate name"},
    "population_size": {"long_name": "organisms of the population in the cell", "units": "1"},
    "ns_concentration": {"long_name": "concentration of the nonspecific substrate in the cell", "units": "mol/l"},
    "ss_concentration": {"long_name": "concentration of the specific substrate in the cell", "units": "mol/l"},
    "population_total": {"long_name": "organisms of the population summed over the lattice", "units": "1"},
    "ns_mean_concentration": {"long_name": "volume-weighted lattice mean of the nonspecific substrate",
                              "units": "mol/l"},
    "ss_mean_concentration": {"long_name": "volume-weighted lattice mean of the specific substrate",
                              "units": "mol/l"},
    "event_step": {"long_name": "iteration of the event"},
    "event_text": {"long_name": "event"},
}


def open_run(path):
    """The run in directory `path` (or the file `path` itself when it is a
    run.nc): from run.nc when the run wrote one, otherwise from its text files."""
    if os.path.isfile(path):
        return _from_netcdf(path)
    if os.path.exists(os.path.join(path, NETCDF_FILE)):
        return _from_netcdf(os.path.join(path, NETCDF_FILE))
    if not os.path.exists(os.path.join(path, "popSize.txt")):
        raise FileNotFoundError("%s holds no run (neither run.nc nor popSize.txt)" % path)
    return _from_text(path)


def _from_netcdf(path):
    ds = xr.open_dataset(path)
    # Events are numbered, so that runs with different events line up.
    return ds.assign_coords(event=np.arange(ds.sizes.get("event", 0)))


def read_totals(run):
    """The whole-lattice figures of a run directory without its cells, in
    either output format: the rows of popSize.txt (one list per step), the
    NS and SS rows of dump.substr.txt, and the genome code of every registry
    entry. Quick where open_run would read every cell."""
    totals = _rows(os.path.join(run, "popSize.txt"))
    ns, ss = _substrate_rows(os.path.join(run, "dump.substr.txt"))
    return totals, ns, ss, _codes(run)


# --- text files --------------------------------------------------------------

def _rows(path):
    """Tab-separated numbers, one list per line."""
    with open(path) as f:
        return [[float(x) for x in line.split()] for line in f]


def _padded(rows, width):
    table = np.full((len(rows), width), np.nan, dtype=np.float64)
    for r, row in enumerate(rows):
        table[r, :len(row)] = row[:width]
    return table.astype(np.float32)


def _substrate_rows(path):
    """Lines "NS a b SS c": two tables, nonspecific and specific."""
    ns, ss = [], []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if "NS" not in fields or "SS" not in fields:
                continue
            at = fields.index("SS")
            ns.append([float(x) for x in fields[1:at]])
            ss.append([float(x) for x in fields[at + 1:]])
    return ns, ss


def _cell_popsizes(path, steps, columns):
    with open(path) as f:
        text = f.read()
    tokens = text.split()
    lines = text.count("\n")
    if lines == steps and len(tokens) == steps * columns:
        return np.array(tokens, dtype=np.float64).reshape(steps, columns).astype(np.float32)
    # Earlier swaps knew fewer registry entries: shorter lines.
    rows = [[float(x) for x in line.split()] for line in text.splitlines()]
    return _padded(rows + [[]] * (steps - len(rows)), columns)


def _cell_substrates(path, steps, ns_count, ss_count):
    with open(path) as f:
        tokens = f.read().split()
    width = 2 + ns_count + ss_count
    if len(tokens) == steps * width:
        table = np.array(tokens, dtype=object).reshape(steps, width)
        ns = table[:, 1:1 + ns_count].astype(np.float64).astype(np.float32)
        ss = table[:, 2 + ns_count:].astype(np.float64).astype(np.float32)
        return ns, ss
    ns_rows, ss_rows = _substrate_rows(path)
    return _padded(ns_rows, ns_count), _padded(ss_rows, ss_count)


def _lattice(statistics):
    size = [0, 0, 0]
    if os.path.isdir(statistics):
        pattern = re.compile(r"^(\d+)\.(\d+)\.(\d+)_popSize\.txt$")
        for entry in os.listdir(statistics):
            m = pattern.match(entry)
            if m:
                for a in range(3):
                    size[a] = max(size[a], int(m.group(a + 1)))
    return size


def _manifest(run):
    try:
        with open(os.path.join(run, "run.json")) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def _script_text(manifest):
    path = manifest.get("script", {}).get("path")
    if not path:
        return ""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def _codes(run):
    path = os.path.join(run, "popCodes.txt")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [line.rstrip("\n").split(":\t", 1)[1] for line in f if re.match(r"^P\d+:\t", line)]


def _events(run):
    """Every event of the run, from log.txt ("Iter N:<tab>text")."""
    steps, texts = [], []
    path = os.path.join(run, "log.txt")
    if os.path.exists(path):
        pattern = re.compile(r"^Iter (\d+):\t(.*)$")
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = pattern.match(line.rstrip("\n"))
                if m:
                    steps.append(int(m.group(1)))
                    texts.append(m.group(2))
    return np.array(steps, dtype=np.int64), np.array(texts, dtype=object)


def _from_text(run):
    manifest = _manifest(run)
    script = _script_text(manifest)
    declared = model_names.script_names(script)

    totals = _rows(os.path.join(run, "popSize.txt"))
    steps = len(totals)
    codes = _codes(run)
    columns = max([len(codes)] + [len(r) for r in totals])
    codes = codes + [""] * (columns - len(codes))
    ns_means, ss_means = _substrate_rows(os.path.join(run, "dump.substr.txt"))
    ns_count = max([len(r) for r in ns_means] + [0])
    ss_count = max([len(r) for r in ss_means] + [0])
    ns_names, ss_names = model_names.substrate_labels(declared, ns_count, ss_count)

    statistics = os.path.join(run, "statistics")
    sx, sy, sz = _lattice(statistics)
    sizes = np.zeros((steps, columns, sz, sy, sx), dtype=np.float32)
    ns = np.full((steps, ns_count, sz, sy, sx), np.nan, dtype=np.float32)
    ss = np.full((steps, ss_count, sz, sy, sx), np.nan, dtype=np.float32)
    for x in range(sx):
        for y in range(sy):
            for z in range(sz):
                label = "%d.%d.%d" % (x + 1, y + 1, z + 1)
                sizes[:, :, z, y, x] = _cell_popsizes(os.path.join(statistics, label + "_popSize.txt"),
                                                      steps, columns)
                cell_ns, cell_ss = _cell_substrates(os.path.join(statistics, label + "_dump.substr.txt"),
                                                    steps, ns_count, ss_count)
                ns[:, :, z, y, x] = cell_ns
                ss[:, :, z, y, x] = cell_ss
    # A population entered at the swap after it appeared: its column is
    # missing, not zero, before that.
    total_table = _padded(totals, columns)
    missing = np.isnan(total_table)
    sizes[np.broadcast_to(missing[:, :, None, None, None], sizes.shape)] = np.nan

    event_steps, event_texts = _events(run)
    ds = xr.Dataset(
        {
            "population_name": ("population", np.array(model_names.population_labels(declared, codes),
                                                        dtype=object)),
            "population_code": ("population", np.array(codes, dtype=object)),
            "population_size": (("step", "population", "z", "y", "x"), sizes),
            "ns_concentration": (("step", "ns_substrate", "z", "y", "x"), ns),
            "ss_concentration": (("step", "ss_substrate", "z", "y", "x"), ss),
            "population_total": (("step", "population"), total_table),
            "ns_mean_concentration": (("step", "ns_substrate"), _padded(ns_means, ns_count)),
            "ss_mean_concentration": (("step", "ss_substrate"), _padded(ss_means, ss_count)),
            "event_step": ("event", event_steps),
            "event_text": ("event", event_texts),
        },
        coords={
            "step": np.arange(steps, dtype=np.int64),
            "z": np.arange(1, sz + 1, dtype=np.int32),
            "y": np.arange(1, sy + 1, dtype=np.int32),
            "x": np.arange(1, sx + 1, dtype=np.int32),
            "population": np.arange(1, columns + 1, dtype=np.int32),
            "ns_substrate": np.array(ns_names, dtype=object),
            "ss_substrate": np.array(ss_names, dtype=object),
            "event": np.arange(len(event_steps)),
        },
    )
    for name, attrs in VARIABLE_ATTRS.items():
        ds[name].attrs.update(attrs)
    version = manifest.get("version", "")
    ds.attrs.update({
        "Conventions": "CF-1.8",
        "title": "microcosm run",
        "source": "microcosm " + version,
        "microcosm_version": version,
        "model_type": np.int32(manifest.get("model_type", 2)),
    })
    if manifest.get("seed") is not None:
        ds.attrs["seed"] = np.uint64(manifest["seed"])
    ds.attrs.update({
        "overrides": "\n".join(manifest.get("overrides", [])),
        "script": script,
        "date_created": manifest.get("start_time") or "",
    })
    return ds
