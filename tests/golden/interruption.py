#!/usr/bin/env python3
"""Interruption test: a golden model interrupted and resumed writes exactly
the bytes of the same run uninterrupted.

    interruption.py --binary B --plugins DIR [--output netcdf] [--single] ID

For model ID of models.tsv (capped as the golden test caps it) the run is
done once without interruption, on one thread. Then, in a second directory, it is
interrupted by SIGTERM as the first iteration completes, resumed with
--resume and interrupted again in the middle of the first swap period, then
just before the first swap and inside the second iteration command (when
there is one); then killed by SIGKILL some iterations after a periodic
checkpoint, and resumed to its end. The runs of the chain alternate between
one thread and three, so that a run interrupted on one thread goes on on
three and the other way round. Every file must equal the uninterrupted run's,
byte for byte, with the elapsed-time line and the manifest's times and
command line aside. With --single, for the largest lattices, the chain is one
SIGTERM as the first iteration completes, then the resume to the end, and
the files are compared with the golden test's table of hashes instead of a
second, uninterrupted run.

With --output netcdf both runs write run.nc, which a resume rebuilds rather
than cuts; its dimensions, attributes, storage settings and values must
equal the uninterrupted run's (its bytes may be laid out differently).

The interruptions are injected through the program's test-only environment
variables MICROCOSM_TEST_SIGNAL_AT and MICROCOSM_TEST_CHECKPOINT_AT, so that
they hit exact iterations whatever the machine's speed.
"""

import argparse
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import golden  # noqa: E402

SWAP_LINE = re.compile(r"^Iter #(\d+) swapping history to disk$", re.MULTILINE)
NOT_COMPARED = ("checkpoint.bin",)
THREADS = ("1", "3")


def netcdf_dump(path):
    """What run.nc holds, in a form to compare: every dimension, attribute
    (but the time the run began), variable with its storage settings, and
    every value."""
    import netCDF4  # only the NetCDF cases need it
    lines = []
    with netCDF4.Dataset(path) as data:
        data.set_auto_mask(False)
        for name in data.ncattrs():
            if name != "date_created":
                lines.append(f"global {name} = {data.getncattr(name)!r}")
        for name, dim in data.dimensions.items():
            lines.append(f"dim {name} {len(dim)} {dim.isunlimited()}")
        for name, var in data.variables.items():
            lines.append(f"var {name} {var.dtype} {var.dimensions} {var.chunking()} {var.filters()}")
            for attr in var.ncattrs():
                lines.append(f"  {attr} = {var.getncattr(attr)!r}")
            values = var[...]
            lines.append("  " + (repr(values.tolist()) if var.dtype == str else values.tobytes().hex()))
    return "\n".join(lines).encode()


def outputs(run_dir):
    """Every output of a run directory with what varies from run to run taken out."""
    files = {}
    for path in sorted(run_dir.rglob("*")):
        name = path.relative_to(run_dir).as_posix()
        if not path.is_file() or not golden.is_output(name) or name in NOT_COMPARED:
            continue
        data = netcdf_dump(path) if name == "run.nc" else path.read_bytes()
        if name == "run.json":
            data = golden.stable_manifest(data)
        files[name] = golden.VARYING_LINES.sub(b"", data.replace(str(run_dir).encode(), b"<run>"))
    return files


def iteration_counts(script_text):
    counts = []
    for line in script_text.splitlines():
        match = golden.ITERATION_LINE.match(line.rstrip("\r\n"))
        if match:
            counts.append(int(match.group(2)))
    return counts


class Model:
    def __init__(self, ident, binary, plugins, scratch, output):
        self.ident = ident
        self.output = output
        self.binary = binary
        self.plugins = plugins
        self.scratch = scratch
        script, self.model_type, cap = golden.read_models()[ident]
        self.source = golden.SOURCE / script
        self.script = scratch / "model.txt"
        self.script.write_text(golden.capped_script(self.source.read_text(), cap))
        self.counts = iteration_counts(self.script.read_text())

    def new_dir(self, name):
        run_dir = self.scratch / name
        run_dir.mkdir()
        golden.prepare(run_dir, self.source, self.plugins)
        return run_dir

    def run(self, run_dir, args, env=None):
        environment = dict(os.environ)
        environment.update(env or {})
        return subprocess.run([self.binary] + args, cwd=run_dir, env=environment, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=1800)

    def start_args(self):
        return ([str(self.script)] + ([self.model_type] if self.model_type else [])
                + (["--output", self.output] if self.output else []))


def compare(expected, actual):
    problems = []
    for name in sorted(set(expected) | set(actual)):
        if name not in actual:
            problems.append(f"missing {name}")
        elif name not in expected:
            problems.append(f"extra {name}")
        elif expected[name] != actual[name]:
            problems.append(f"differs {name}")
    return problems


def check_single(model):
    """One SIGTERM as the first iteration completes, the resume to the end,
    and every file against the golden table: the table holds the hashes of
    the run without interruption, so it need not be run again here."""
    expected = golden.read_table().get(model.ident)
    if expected is None:
        print(f"{model.ident}: no hashes in {golden.TABLE}")
        return 1
    if sum(model.counts) == 0:
        print(f"{model.ident}: no iteration to interrupt")
        return 0
    run_dir = model.new_dir("interrupted")
    steps = [("SIGTERM at 1 (the first iteration)", ["--threads", "1"], {"MICROCOSM_TEST_SIGNAL_AT": "1"},
              128 + signal.SIGTERM),
             ("resumed to the end", ["--resume", ".", "--threads", "3"], {}, int(expected["<exit status>"]))]
    for number, (name, args, env, status) in enumerate(steps):
        done = model.run(run_dir, (model.start_args() if number == 0 else []) + args, env)
        if done.returncode != status:
            print(f"{model.ident}: {name}: exited with {done.returncode}, expected {status}: "
                  + done.stderr.decode(errors="replace")[-400:])
            return 1
        print(f"{model.ident}: {name}: exit status {done.returncode}")
    actual = golden.summarise(golden.file_digests(run_dir, NOT_COMPARED))
    expected = {name: value for name, value in expected.items()
                if golden.is_output(name) and not name.startswith("<")}
    problems = compare(expected, actual)
    if problems:
        print(f"{model.ident}: the resumed run's files differ from the golden table: " + "; ".join(problems[:8]))
        return 1
    print(f"{model.ident}: all {len(expected)} outputs as in the golden table")
    return 0


def check(ident, binary, plugins, output, single):
    with tempfile.TemporaryDirectory(prefix="microcosm-interruption-") as scratch:
        model = Model(ident, binary, plugins, Path(scratch), output)
        if single:
            return check_single(model)
        whole_dir = model.new_dir("whole")
        whole = model.run(whole_dir, model.start_args() + ["--threads", "1"])
        expected = outputs(whole_dir)
        total = int(json.loads((whole_dir / "run.json").read_text())["iterations"])
        if total == 0:
            print(f"{ident}: no iteration to interrupt")
            return 0
        swaps = [int(n) for n in SWAP_LINE.findall(whole.stdout.decode(errors="replace")) if int(n) > 0]
        period = swaps[0] if swaps else total
        # The same run: a model that draws its seed from the clock gets the
        # whole run's seed on the command line.
        start = model.start_args()
        if b"drawn from the clock" in (whole_dir / "log.txt").read_bytes():
            start += ["--seed", str(json.loads((whole_dir / "run.json").read_text())["seed"])]

        # One run directory goes through every interruption in turn, each
        # resumed run interrupted again at the next point, so that the test
        # costs about two runs of the model whatever the number of points.
        points = {1: "the first iteration", max(1, period // 2): "the middle of a swap period",
                  period: "just before a swap"}
        if len(model.counts) > 1 and model.counts[0] < total:
            points.setdefault(min(total, model.counts[0] + max(1, model.counts[1] // 2)), "inside the second command")
        steps = [(f"SIGTERM at {at} ({name})", {"MICROCOSM_TEST_SIGNAL_AT": str(at)}, 128 + signal.SIGTERM)
                 for at, name in sorted(points.items()) if at <= total]
        # A periodic checkpoint, then SIGKILL after a swap has appended more.
        checkpoint_at = max(points) + max(1, period // 2)
        kill_at = min(total, checkpoint_at + period)
        if checkpoint_at < kill_at:
            steps.append((f"SIGKILL at {kill_at} after a checkpoint at {checkpoint_at}",
                          {"MICROCOSM_TEST_CHECKPOINT_AT": str(checkpoint_at),
                           "MICROCOSM_TEST_SIGNAL_AT": f"{kill_at}:{int(signal.SIGKILL)}"}, -signal.SIGKILL))
        steps.append(("resumed to the end", {}, whole.returncode))

        run_dir = model.new_dir("interrupted")
        for number, (name, env, status) in enumerate(steps):
            threads = THREADS[number % len(THREADS)]
            done = model.run(run_dir, (start if number == 0 else ["--resume", "."]) + ["--threads", threads], env)
            if done.returncode != status:
                print(f"{ident}: {name} on {threads} threads: exited with {done.returncode}, expected {status}: "
                      + done.stderr.decode(errors="replace")[-400:])
                return 1
            print(f"{ident}: {name} on {threads} threads: exit status {done.returncode}")
        problems = compare(expected, outputs(run_dir))
        if problems:
            print(f"{ident}: the resumed run's files differ from the whole run's: " + "; ".join(problems[:8]))
            return 1
        print(f"{ident}: every file as in the run without interruption")
        return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--plugins", required=True, help="directory of the built plug-in libraries")
    parser.add_argument("--output", choices=["netcdf"], help="the output format of both runs")
    parser.add_argument("--single", action="store_true", help="one SIGTERM and the resume, for the largest lattices")
    parser.add_argument("id")
    args = parser.parse_args()
    return check(args.id, str(Path(args.binary).resolve()), args.plugins, args.output, args.single)


if __name__ == "__main__":
    sys.exit(main())
