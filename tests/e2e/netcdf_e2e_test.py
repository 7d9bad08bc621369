#!/usr/bin/python3
"""The two output formats of the real program: the same model written as
text files and as run.nc holds the same numbers, the reader gives the same
dataset for both, the files that stay text are the same bytes, a run killed
between swaps leaves a readable run.nc with every finished swap, and a run.nc
that cannot be written does not stop the run. And the reader of ensembles."""

import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

import netCDF4
import numpy as np
import xarray as xr

BINARY, PYTHON_DIR = sys.argv[1], sys.argv[2]
sys.path.insert(0, PYTHON_DIR)
import microcosm  # noqa: E402

# Phages added to one cell enter the registry mid-run (a column that earlier
# steps lack) and give an event; a monomorph run keeps its per-cell genotype
# files as text.
MODELS = {
    "phage": ("2", """declare
DIMENSION = 2D: 3x2
VOLUME = 6
RANDOM_SEED = 7
SUBSTRATES
NSUB
SUB_NAME = glucose
CONCENTRATION = 0.02
INFLOW_NS = 0.02
END NSUB
SSUB
SUB_NAME = signal
CONCENTRATION = 0.001
END SSUB
end substrates
FLOW = (0.05, 0.0)
DIFFUSION_RATE = 0.1
POPULATION = 1
POP_NAME = sensitive
SIZE = 1e6
INCREASER = LIEBIG
GENE_N = 1; allele_values: 0.6; allele_concentrations: 1
end pop
POPULATION = 2
POP_NAME = resistant
SIZE = 1e3
INCREASER = LIEBIG
GENE_N = 1; allele_values: 0.5; allele_concentrations: 1
GENE_I = 1; allele_values: 1; allele_concentrations: 1
end pop
end declare
ITERATE = 40
ADD_PHAGE = LOCATION:(1,1); P_SIZE:1e9; TYPE:1; VIRULENCE:100
ITERATE = 160
"""),
    "genotypes": ("1", """declare
DIMENSION = 1D: 2
VOLUME = 2
RANDOM_SEED = 3
NONSPECIFIC = 1
SPECIFIC = 0
SUBSTRATES_NS = 0.02
SUBSTRATES_SS =
POPULATION = 1
SIZE = 1e6
INCREASER = LIEBIG
GENE_N = 1; allele_values: 0.4, 0.6; allele_concentrations: 0.5, 0.5
end pop
end declare
ITERATE = 30
"""),
}

# What run.nc holds in place of text: the per-cell files and the biographies
# (one column per cell). Every other file is the same bytes in both formats.
def replaced_by_run_nc(path):
    return bool(re.match(r"^\d+\.\d+\.\d+_(popSize|dump\.substr)\.txt$", os.path.basename(path))) or \
        path.startswith("statistics/biography/")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(script, model_type, directory, *extra):
    done = subprocess.run([BINARY, script, model_type, "-o", directory, "-q", *extra],
                          capture_output=True, text=True, timeout=300)
    check(done.returncode == 0, "%s: exit status %d: %s" % (directory, done.returncode, done.stderr))
    return done


def tree(directory):
    files = {}
    for root, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(root, name)
            files[os.path.relpath(path, directory)] = path
    return files


def numbers(line):
    return [np.float32(float(x)) for x in line.split() if x not in ("NS", "SS")]


def same(expected, actual):
    """Text values against NetCDF values: NaN where the text has none."""
    return np.array_equal(np.asarray(expected, dtype=np.float32), np.asarray(actual, dtype=np.float32),
                          equal_nan=True)


def check_values(name, text_dir, nc_path):
    """Every value of run.nc against the text files, as single precision."""
    nc = netCDF4.Dataset(nc_path)
    nc.set_auto_mask(False)
    sizes = nc["population_size"][:]
    ns, ss = nc["ns_concentration"][:], nc["ss_concentration"][:]
    steps, columns, sz, sy, sx = sizes.shape
    ns_count, ss_count = ns.shape[1], ss.shape[1]

    with open(os.path.join(text_dir, "popSize.txt")) as f:
        totals = [numbers(line) for line in f]
    check(len(totals) == steps and list(nc["step"][:]) == list(range(steps)), name + ": steps")
    table = np.full((steps, columns), np.nan, dtype=np.float32)
    for t, row in enumerate(totals):
        table[t, :len(row)] = row
    check(same(table, nc["population_total"][:]), name + ": population_total")
    with open(os.path.join(text_dir, "dump.substr.txt")) as f:
        means = [numbers(line) for line in f]
    check(same([m[:ns_count] for m in means], nc["ns_mean_concentration"][:]), name + ": ns means")
    check(same([m[ns_count:] for m in means], nc["ss_mean_concentration"][:]), name + ": ss means")

    for x in range(sx):
        for y in range(sy):
            for z in range(sz):
                stem = os.path.join(text_dir, "statistics", "%d.%d.%d_" % (x + 1, y + 1, z + 1))
                with open(stem + "popSize.txt") as f:
                    cell = [numbers(line) for line in f]
                expected = np.full((steps, columns), np.nan, dtype=np.float32)
                for t, row in enumerate(cell):
                    expected[t, :len(row)] = row
                check(same(expected, sizes[:, :, z, y, x]), "%s: population_size of %s" % (name, stem))
                with open(stem + "dump.substr.txt") as f:
                    cell = [numbers(line) for line in f]
                check(same([r[:ns_count] for r in cell], ns[:, :, z, y, x]), "%s: ns of %s" % (name, stem))
                check(same([r[ns_count:] for r in cell], ss[:, :, z, y, x]), "%s: ss of %s" % (name, stem))

    with open(os.path.join(text_dir, "popCodes.txt")) as f:
        codes = [line.rstrip("\n").split(":\t", 1)[1] for line in f if re.match(r"^P\d+:\t", line)]
    check(list(nc["population_code"][:]) == codes, name + ": population codes")
    with open(os.path.join(text_dir, "log.txt")) as f:
        events = [m.groups() for m in (re.match(r"^Iter (\d+):\t(.*)$", line.rstrip("\n")) for line in f) if m]
    check([(str(s), t) for s, t in zip(nc["event_step"][:], nc["event_text"][:])] == events, name + ": events")
    nc.close()
    return steps, columns


def compare_formats(work):
    for name, (model_type, text) in MODELS.items():
        script = os.path.join(work, name + ".txt")
        with open(script, "w") as f:
            f.write(text)
        text_dir, nc_dir = os.path.join(work, name + "_text"), os.path.join(work, name + "_nc")
        run(script, model_type, text_dir)
        run(script, model_type, nc_dir, "--output", "netcdf")
        text_files, nc_files = tree(text_dir), tree(nc_dir)

        # What stays text is written as in text mode; the rest is not
        # written at all.
        cell_files = {p for p in text_files if replaced_by_run_nc(p)}
        check(cell_files and not any(replaced_by_run_nc(p) for p in nc_files), name + ": per-cell files")
        for path in sorted(set(text_files) - cell_files - {"run.json"}):
            if path not in nc_files:
                check(False, "%s: %s missing in NetCDF mode" % (name, path))
                continue
            with open(text_files[path], "rb") as a, open(nc_files[path], "rb") as b:
                check(a.read() == b.read(), "%s: %s differs between the formats" % (name, path))
        check(set(nc_files) == set(text_files) - cell_files | {"run.nc"}, name + ": files of NetCDF mode")
        with open(nc_files["run.json"]) as f:
            check(json.load(f).get("output") == "netcdf", name + ": run.json names the output")
        with open(text_files["run.json"]) as f:
            check("output" not in json.load(f), name + ": a text run.json has no output key")

        steps, columns = check_values(name, text_dir, nc_files["run.nc"])
        if name == "phage":
            check(columns == 3 and steps == 201, "phage: the phage entered the registry (%d)" % columns)

        a, b = microcosm.open_run(text_dir).load(), microcosm.open_run(nc_dir).load()
        for ds in (a, b):
            del ds.attrs["date_created"]
        try:
            xr.testing.assert_identical(a, b)
        except AssertionError as error:
            check(False, "%s: the reader's datasets differ: %s" % (name, error))
        check(a.attrs["script"] == text and a.attrs["seed"] == int(re.search(r"SEED = (\d+)", text).group(1)),
              name + ": attributes of the run")


INTERRUPTED = """declare
DIMENSION = 3D: 20x20x2
VOLUME = 800
RANDOM_SEED = 5
NONSPECIFIC = 1
SPECIFIC = 0
SUBSTRATES_NS = 0.02
SUBSTRATES_SS =
DIFFUSION_RATE = 0.1
POPULATION = 1
SIZE = 1e6
INCREASER = LIEBIG
GENE_N = 1; allele_values: 0.5; allele_concentrations: 1
end pop
end declare
ITERATE = 100000
"""


def interrupted_run(work):
    """800 cells swap every 100 iterations. The swap line is printed as a swap
    begins, and a swap ends by writing popCodes.txt anew; the kill comes as
    soon as the fourth swap has written it, a whole swap period before the
    next swap begins. Writing run.nc takes a good part of a swap period, so
    a kill at a fixed share of the period could land inside a swap."""
    script = os.path.join(work, "long.txt")
    with open(script, "w") as f:
        f.write(INTERRUPTED)
    directory = os.path.join(work, "killed")
    process = subprocess.Popen([BINARY, script, "-o", directory, "--output", "netcdf"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    codes = os.path.join(directory, "popCodes.txt")

    def written():
        try:
            status = os.stat(codes)
            return status.st_ino, status.st_mtime_ns
        except FileNotFoundError:
            return None

    seen = 0
    for line in process.stdout:
        if "swapping history to disk" in line:
            seen += 1
            if seen == 4:
                before = written()
                deadline = time.monotonic() + 60
                while written() == before and time.monotonic() < deadline:
                    time.sleep(0.0005)
                break
    process.send_signal(signal.SIGKILL)
    seen += sum("swapping history to disk" in line for line in process.stdout)
    process.wait()
    # The first swap holds step 0, every further one 100 steps; the last
    # swap begun may not have finished.
    finished = {1 + 100 * (k - 1) for k in (seen - 1, seen) if k >= 1}
    try:
        ds = microcosm.open_run(directory).load()
    except Exception as error:  # noqa: BLE001 - any failure to read is the fault
        check(False, "killed run: run.nc cannot be read: %r" % error)
        return
    steps = ds.sizes["step"]
    check(steps in finished, "killed run: %d steps, expected one of %s" % (steps, sorted(finished)))
    check(list(ds.step.values) == list(range(steps)), "killed run: step numbers")
    check(bool(np.isfinite(ds.population_size).all()) and bool(np.isfinite(ds.ns_concentration).all()),
          "killed run: every held value written")


def resumed_run(work):
    """A checkpoint at iteration 150 of the 800-cell lattice, then a kill at
    230 after the swap at 200 grew run.nc: a resume refuses to go on without
    run.nc (changing nothing), and otherwise puts run.nc back to the 101
    steps the checkpoint recorded (steps 0 to 100), seen by a run killed
    before its first swap."""
    script = os.path.join(work, "resumed.txt")
    with open(script, "w") as f:
        f.write(INTERRUPTED.replace("ITERATE = 100000", "ITERATE = 250"))
    directory = os.path.join(work, "resumed")

    def attempt(args, env):
        return subprocess.run([BINARY, *args], capture_output=True, text=True, timeout=300,
                              env=dict(os.environ, **env))

    attempt([script, "-o", directory, "-q", "--output", "netcdf"],
            {"MICROCOSM_TEST_CHECKPOINT_AT": "150", "MICROCOSM_TEST_SIGNAL_AT": "230:9"})
    run_nc, aside = os.path.join(directory, "run.nc"), os.path.join(work, "run.nc.aside")
    pop_size = os.path.join(directory, "popSize.txt")
    length = os.path.getsize(pop_size)
    os.rename(run_nc, aside)
    refused = attempt(["--resume", directory], {})
    check(refused.returncode == 1 and "run.nc is gone" in refused.stderr,
          "resume without run.nc: %d %s" % (refused.returncode, refused.stderr))
    check(os.path.getsize(pop_size) == length, "resume without run.nc: popSize.txt changed")
    os.rename(aside, run_nc)

    killed = attempt(["--resume", directory], {"MICROCOSM_TEST_SIGNAL_AT": "151:9"})
    check(killed.returncode == -signal.SIGKILL, "resumed run: exit status %d" % killed.returncode)
    ds = microcosm.open_run(directory).load()
    check(list(ds.step.values) == list(range(101)), "resumed run: steps %s" % list(ds.step.values)[-3:])
    check(bool(np.isfinite(ds.population_size).all()), "resumed run: every kept value there")


def unwritable_run_nc(work):
    """A run.nc that cannot be created stops the run like any statistics
    file: exit status 1, the path named on the error stream and in the log."""
    script = os.path.join(work, "genotypes.txt")
    directory = os.path.join(work, "blocked")
    os.makedirs(os.path.join(directory, "run.nc"))
    done = subprocess.run([BINARY, script, "1", "-o", directory, "-q", "--output", "netcdf"],
                          capture_output=True, text=True, timeout=300)
    check(done.returncode == 1, "blocked run.nc: exit status %d" % done.returncode)
    check("statistics file run.nc cannot be written" in done.stderr, "blocked run.nc: message: " + done.stderr)
    with open(os.path.join(directory, "log.txt")) as f:
        check("statistics file run.nc cannot be written" in f.read(), "blocked run.nc: named in the log")


def ensemble(work):
    """runs.tsv names four runs: two completed (one per format, different
    parameters), one stopped, one never started; the completed ones are
    stacked with their columns as coordinates."""
    root = os.path.join(work, "ensemble")
    script = os.path.join(work, "genotypes.txt")
    run(script, "1", os.path.join(root, "runs", "0000"), "--seed", "11", "--set", "1.SIZE=2e6")
    run(script, "1", os.path.join(root, "runs", "0001"), "--seed", "12", "--set", "1.SIZE=4e6", "--output", "netcdf")
    stopped = os.path.join(root, "runs", "0002")
    run(script, "1", stopped, "--seed", "13", "--set", "1.SIZE=8e6")
    with open(os.path.join(stopped, "run.json")) as f:
        manifest = json.load(f)
    manifest["status"] = "stopped"
    with open(os.path.join(stopped, "run.json"), "w") as f:
        json.dump(manifest, f)
    with open(os.path.join(root, "runs.tsv"), "w") as f:
        f.write("run_id\tpoint\treplicate\tseed\tdir\t1.SIZE\n")
        for k, size in enumerate(("2e6", "4e6", "8e6", "16e6")):
            f.write("%d\t%d\t%d\t%d\truns/%04d\t%s\n" % (k, k // 2, k % 2, 11 + k, k, size))

    ens = microcosm.open_ensemble(root)
    check(list(ens.run.values) == [0, 1], "ensemble: the completed runs, got %s" % list(ens.run.values))
    check(list(ens["1.SIZE"].values) == [2e6, 4e6] and list(ens.seed.values) == [11, 12]
          and list(ens.point.values) == [0, 0] and list(ens.dir.values) == ["runs/0000", "runs/0001"],
          "ensemble: runs.tsv columns as coordinates")
    for k in (0, 1):
        single = microcosm.open_run(os.path.join(root, "runs", "%04d" % k))
        check(same(ens.population_size.sel(run=k), single.population_size), "ensemble: values of run %d" % k)
    check(not same(ens.population_total.sel(run=0), ens.population_total.sel(run=1)),
          "ensemble: the runs differ")
    check(list(ens.population_name.values) == ["P1"], "ensemble: population labels")


def main():
    with tempfile.TemporaryDirectory() as work:
        compare_formats(work)
        ensemble(work)
        interrupted_run(work)
        resumed_run(work)
        unwritable_run_nc(work)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
