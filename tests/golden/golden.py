#!/usr/bin/env python3
"""Golden-output test: runs pinned models and compares a hash of every file
each run writes with the committed table.

    golden.py --binary B --plugins DIR check ID   one model against the table
    golden.py --binary B --plugins DIR update     rewrites the whole table
    golden.py --binary B --plugins DIR threads ID one model on 1 and 3 threads,
                                                  each against the table (or, with
                                                  --among-themselves, on 1, 2 and 3
                                                  threads against each other)

The models are listed in models.tsv beside this file, the hashes in
hashes.tsv. Every ITERATE / S_ITERATE count of a model is capped where the
list says so, which keeps long benchmark models to a few iterations. A run
is hashed file by file (standard output and standard error included), with
the "Time elapsed" line removed wherever it appears.
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
MODELS = HERE / "models.tsv"
TABLE = HERE / "hashes.tsv"

ITERATION_LINE = re.compile(r"^(\s*(?:ITERATE|S_ITERATE|STOCHASTIC)\s*=\s*)(\d+)(\s*)$", re.IGNORECASE)
# Lines that differ from one run to the next: the elapsed time, the seed a
# run given none draws from the clock, and the number of threads (which
# follows the machine unless given).
VARYING_LINES = re.compile(rb"^(Time elapsed: \d+ sec|Random seed \d+ drawn from the clock .*|Threads: \d+)\r?\n?",
                           re.MULTILINE)


def read_models():
    models = {}
    for line in MODELS.read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        ident, script, model_type, cap = line.split("\t")
        models[ident] = (script, None if model_type == "-" else model_type, None if cap == "-" else int(cap))
    return models


def capped_script(text, cap):
    if cap is None:
        return text
    out = []
    for line in text.splitlines(keepends=True):
        body = line.rstrip("\r\n")
        match = ITERATION_LINE.match(body)
        if match and int(match.group(2)) > cap:
            line = match.group(1) + str(cap) + match.group(3) + line[len(body):]
        out.append(line)
    return "".join(out)


def prepare(run_dir, script_path, plugins):
    """Copies the model's input files and installs the plug-ins its
    plugins.txt names, as ./scripts/run does."""
    inputs = script_path.with_suffix(".inputs")
    if not inputs.is_dir():
        return
    for entry in inputs.iterdir():
        if entry.name == "plugins.txt":
            continue
        if entry.is_dir():
            shutil.copytree(entry, run_dir / entry.name)
        else:
            shutil.copy(entry, run_dir / entry.name)
    listing = inputs / "plugins.txt"
    if listing.exists():
        for line in listing.read_text().splitlines():
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            kind, target = words[0], words[1]
            (run_dir / "plugin" / kind).mkdir(parents=True, exist_ok=True)
            shutil.copy(Path(plugins) / (target + ".so"), run_dir / "plugin" / kind / (target + ".so"))


# The plug-in libraries prepare() installs are inputs of a run, built from
# their sources by whatever compiler the build uses; the run never writes
# there. They are not outputs, so they are neither hashed nor compared.
INSTALLED_PLUGINS = "plugin/"


def is_output(name):
    return not name.startswith(INSTALLED_PLUGINS)


def digest(data, run_dir):
    # The run directory's own path (a plug-in's location, say) differs from
    # one scratch directory to the next.
    data = data.replace(str(run_dir).encode(), b"<run>")
    return hashlib.sha256(VARYING_LINES.sub(b"", data)).hexdigest()


def stable_manifest(data):
    """The run's manifest without what differs from one run to the next: the
    times, the paths, the seed (drawn from the clock when the model gives
    none) and the number of threads (which follows the machine)."""
    manifest = json.loads(data)
    for key in ("start_time", "end_time", "command_line", "seed", "threads"):
        manifest.pop(key, None)
    manifest.get("script", {}).pop("path", None)
    return json.dumps(manifest, sort_keys=True).encode()


def summarise(file_hashes):
    """Files at the top of the run directory keep a hash each; the files of a
    subdirectory are summed up in one line per directory (name "DIR/*"), with
    their count, so that lattices of 10^5 cells keep a small table."""
    table, groups = {}, {}
    for name, value in file_hashes.items():
        parent = name.rpartition("/")[0]
        if parent:
            groups.setdefault(parent, []).append(f"{name}\t{value}\n")
        else:
            table[name] = value
    for parent, lines in groups.items():
        table[parent + "/*"] = f"{len(lines)} files " + hashlib.sha256("".join(sorted(lines)).encode()).hexdigest()
    return table


def file_digests(run_dir, leave_out=()):
    """{output: hash} of every output file of a run directory."""
    files = {}
    for path in sorted(run_dir.rglob("*")):
        name = path.relative_to(run_dir).as_posix()
        if path.is_file() and is_output(name) and name not in leave_out:
            data = path.read_bytes()
            if name == "run.json":
                data = stable_manifest(data)
            files[name] = digest(data, run_dir)
    return files


def run_model(ident, model, binary, plugins, extra_args=(), keep=None):
    """Runs one model in a scratch directory; returns {output: hash}. With
    `keep`, the run directory is copied there for a closer look."""
    script, model_type, cap = model
    script_path = SOURCE / script
    with tempfile.TemporaryDirectory(prefix="microcosm-golden-") as scratch:
        scratch = Path(scratch)
        run_dir = scratch / "run"
        run_dir.mkdir()
        (scratch / "model.txt").write_text(capped_script(script_path.read_text(), cap))
        prepare(run_dir, script_path, plugins)
        args = [binary, "../model.txt"] + ([model_type] if model_type else []) + list(extra_args)
        done = subprocess.run(args, cwd=run_dir, stdin=subprocess.DEVNULL, capture_output=True, timeout=1800)
        files = {"<stdout>": digest(done.stdout, run_dir), "<stderr>": digest(done.stderr, run_dir)}
        files.update(file_digests(run_dir))
        if keep:
            shutil.copytree(run_dir, keep, dirs_exist_ok=True)
        return {"<exit status>": str(done.returncode), **summarise(files)}


def read_table():
    table = {}
    if TABLE.exists():
        for line in TABLE.read_text().splitlines():
            if line.startswith("#") or not line.strip():
                continue
            ident, name, value = line.split("\t")
            table.setdefault(ident, {})[name] = value
    return table


def check(ident, binary, plugins, extra_args, keep):
    models = read_models()
    if ident not in models:
        print(f"no model {ident} in {MODELS}", file=sys.stderr)
        return 1
    expected = read_table().get(ident)
    if expected is None:
        print(f"no hashes for {ident} in {TABLE}; run scripts/golden-update", file=sys.stderr)
        return 1
    expected = {name: value for name, value in expected.items() if is_output(name)}
    actual = run_model(ident, models[ident], binary, plugins, extra_args, keep)
    differences = []
    for name in sorted(set(expected) | set(actual)):
        if name not in actual:
            differences.append(f"  missing: {name}")
        elif name not in expected:
            differences.append(f"  new file: {name}")
        elif expected[name] != actual[name]:
            differences.append(f"  changed: {name}" + (f" ({expected[name]} -> {actual[name]})"
                                                      if name == "<exit status>" or name.endswith("/*") else ""))
    if differences:
        print(f"{ident}: {len(differences)} of {len(expected)} outputs differ from the table:")
        print("\n".join(differences))
        print("(run again with --keep DIR to look at the files; scripts/golden-update rewrites the table"
              " when a change means to alter results)")
        return 1
    print(f"{ident}: {len(actual)} outputs as in the table")
    return 0


def same_on_any_threads(ident, binary, plugins, counts, among_themselves):
    """Runs one model on each number of threads in `counts`: the results must
    not depend on the number of threads. Each run is checked against the
    table, or, with `among_themselves` (a build by another compiler, which may
    round otherwise), against the first run. More threads than cores is on
    purpose: it gives a partition of the cells that the machine's own count
    would not."""
    if not among_themselves:
        failed = 0
        for n in counts:
            print(f"{ident} on {n} thread(s):")
            failed |= check(ident, binary, plugins, ["--threads", str(n)], None)
        return failed
    models = read_models()
    if ident not in models:
        print(f"no model {ident} in {MODELS}", file=sys.stderr)
        return 1
    runs = {n: run_model(ident, models[ident], binary, plugins, ["--threads", str(n)]) for n in counts}
    first = counts[0]
    differences = [f"  {name}: {first} and {n} threads differ"
                   for n in counts[1:] for name in sorted(set(runs[first]) | set(runs[n]))
                   if runs[first].get(name) != runs[n].get(name)]
    if differences:
        print(f"{ident}: outputs depend on the number of threads:")
        print("\n".join(differences))
        return 1
    print(f"{ident}: {len(runs[first])} outputs the same on " + ", ".join(map(str, counts)) + " threads")
    return 0


def update(binary, plugins):
    models = read_models()
    lines = ["# Hashes of every output of the golden models; written by scripts/golden-update.",
             "# model\toutput\tsha256 (exit status as a number)"]
    for ident, model in models.items():
        print(f"running {ident}", file=sys.stderr, flush=True)
        for name, value in run_model(ident, model, binary, plugins).items():
            lines.append(f"{ident}\t{name}\t{value}")
    tmp = TABLE.with_suffix(".tmp")
    tmp.write_text("\n".join(lines) + "\n")
    os.replace(tmp, TABLE)
    print(f"wrote {TABLE} ({len(models)} models)", file=sys.stderr)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--plugins", required=True, help="directory of the built plug-in libraries")
    sub = parser.add_subparsers(dest="command", required=True)
    one = sub.add_parser("check")
    one.add_argument("id")
    one.add_argument("--keep", metavar="DIR", help="copy the run directory here")
    one.add_argument("extra", nargs="*", help="further arguments for the program (after --)")
    sub.add_parser("update")
    same = sub.add_parser("threads")
    same.add_argument("id")
    same.add_argument("--counts", default="1,3", help="numbers of threads to run (default 1,3)")
    same.add_argument("--among-themselves", action="store_true",
                      help="compare the runs with each other instead of with the table")
    args = parser.parse_args()
    binary = str(Path(args.binary).resolve())
    if args.command == "check":
        return check(args.id, binary, args.plugins, args.extra, args.keep)
    if args.command == "threads":
        return same_on_any_threads(args.id, binary, args.plugins, [int(n) for n in args.counts.split(",")],
                                   args.among_themselves)
    return update(binary, args.plugins)


if __name__ == "__main__":
    sys.exit(main())
