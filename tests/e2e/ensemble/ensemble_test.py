#!/usr/bin/python3
"""tools/microcosm-ensemble on small ensembles of the real program: planning
(and the refusal of bad ensemble files), running on this machine with GNU
parallel, repeating a run after an interruption, collecting and plotting.

Usage: ensemble_test.py MICROCOSM_BINARY ENSEMBLE_TOOL"""

import csv
import gzip
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
BINARY = TOOL = None


def tool(*args, cwd=None):
    env = dict(os.environ, MICROCOSM=BINARY)
    return subprocess.run([TOOL] + list(args), cwd=cwd, env=env, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL)


def read_runs(directory):
    with open(os.path.join(directory, "runs.tsv"), newline="") as f:
        return list(csv.reader(f, delimiter="\t"))


def read_table(directory):
    with gzip.open(os.path.join(directory, "ensemble.csv.gz"), "rt") as f:
        return list(csv.DictReader(f))


class Scratch(unittest.TestCase):
    """Each test works in its own scratch directory holding the small model."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="microcosm-ensemble-test-")
        shutil.copy(os.path.join(HERE, "growth.txt"), self.root)

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, name, text):
        with open(os.path.join(self.root, name), "w") as f:
            f.write(text)
        return os.path.join(self.root, name)

    def plan(self, text, *options, name="e.toml"):
        result = tool("plan", self.write(name, text), *options, cwd=self.root)
        self.assertEqual(result.returncode, 0, result.stderr)
        return os.path.splitext(os.path.join(self.root, name))[0]


class PlanTest(Scratch):
    def test_bad_ensemble_files_are_refused_with_the_key_named(self):
        base = 'script = "growth.txt"\nseed = 1\n'
        cases = [
            ("seed = 1\n", "key 'script' is missing"),
            ('script = "absent.txt"\nseed = 1\n', "key 'script': no such file"),
            ('script = "growth.txt"\n', "key 'seed' is missing"),
            (base + "replicates = 0\n", "key 'replicates': must be a whole number of at least 1"),
            (base + "replicates = 2.5\n", "key 'replicates'"),
            (base + "model_type = 3\n", "key 'model_type': must be a whole number from 1 to 2"),
            (base + 'threads = "two"\n', "key 'threads'"),
            (base + "replicate = 3\n", "unknown key 'replicate'"),
            (base + "[grid]\nFLOW = []\n", "key 'grid.FLOW': the list of values is empty"),
            (base + "[grid]\nFLOW = [0.1, 0.1]\n", "key 'grid.FLOW': a value is repeated"),
            (base + "[grid]\nFLOW = [true]\n", "key 'grid.FLOW'"),
            (base + "[grid]\nFLOW = [0.1]\n[[points]]\nFLOW = 0.2\n", "key 'FLOW': set both in grid and in points[0]"),
            (base + "[[points]]\nFLOW = 0.2\n[[points]]\nFLOW = 0.2\n", "two parameter points are the same"),
            (base + "points = [1, 2]\n", "key 'points'"),
            (base + 'inputs = ["absent.txt"]\n', "key 'inputs': no such file or directory"),
            (base + "[grid]\nrun_id = [1]\n", "'run_id' cannot be an override key"),
            (base + "seed = \n", "not a valid TOML file"),
            # The model is built for every point: an override the script cannot take is found now.
            (base + '[grid]\nFLOW = [0.1, "lots"]\n',
             'parameter point 1 (FLOW=lots) does not run: Run stopped at override --set FLOW=lots: "lots" is not a number'),
            # Block keys need no quotes.
            (base + "[grid]\nnobody.SIZE = [1]\n", "--set nobody.SIZE=1: no population, phage or substrate block nobody"),
        ]
        for number, (text, message) in enumerate(cases):
            with self.subTest(message=message):
                name = "bad%d" % number
                result = tool("plan", self.write(name + ".toml", text), cwd=self.root)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.root, name)), "a refused plan left a directory")

    def test_points_and_grid_combine_into_numbered_runs(self):
        directory = self.plan('script = "growth.txt"\nseed = 7\nreplicates = 2\n'
                              '[[points]]\nFLOW = 0.02\neater.SIZE = 1e6\n'
                              '[[points]]\nFLOW = "0.05"\n'
                              '[grid]\nDIFFUSION_RATE = [0.01, 0.03]\n')
        rows = read_runs(directory)
        self.assertEqual(rows[0], ["run_id", "point", "replicate", "seed", "dir", "FLOW", "eater.SIZE",
                                   "DIFFUSION_RATE"])
        body = [row[:3] + row[4:] for row in rows[1:]]
        self.assertEqual(body, [
            ["0", "0", "0", "runs/0000", "0.02", "1000000", "0.01"],
            ["1", "0", "1", "runs/0001", "0.02", "1000000", "0.01"],
            ["2", "1", "0", "runs/0002", "0.02", "1000000", "0.03"],
            ["3", "1", "1", "runs/0003", "0.02", "1000000", "0.03"],
            ["4", "2", "0", "runs/0004", "0.05", "", "0.01"],
            ["5", "2", "1", "runs/0005", "0.05", "", "0.01"],
            ["6", "3", "0", "runs/0006", "0.05", "", "0.03"],
            ["7", "3", "1", "runs/0007", "0.05", "", "0.03"],
        ])
        seeds = [row[3] for row in rows[1:]]
        self.assertEqual(len(set(seeds)), len(seeds), "two runs share a seed")
        for row in rows[1:]:
            self.assertTrue(os.path.isdir(os.path.join(directory, row[4])))

        # The same file plans the same runs again; another ensemble is refused there.
        again = tool("plan", os.path.join(self.root, "e.toml"), cwd=self.root)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(read_runs(directory), rows)
        other = tool("plan", self.write("other.toml", 'script = "growth.txt"\nseed = 8\n'), "-o", directory)
        self.assertEqual(other.returncode, 1)
        self.assertIn("holds another ensemble", other.stderr)
        # So is the same file once its script has changed: the runs done would not be its runs.
        with open(os.path.join(self.root, "growth.txt"), "a") as f:
            f.write("// edited\n")
        edited = tool("plan", os.path.join(self.root, "e.toml"), cwd=self.root)
        self.assertEqual(edited.returncode, 1)
        self.assertIn("holds another ensemble", edited.stderr)

    def test_the_documented_example_plans(self):
        # Every point of the example is built, so the file and the script it names agree.
        result = tool("plan", os.path.join(SOURCE_ROOT, "examples", "ensembles", "evolution_sweep.toml"),
                      cwd=self.root)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(read_runs(os.path.join(self.root, "evolution_sweep"))), 1 + 40)

    def test_seeds_depend_on_master_seed_and_run_id_only(self):
        first = read_runs(self.plan('script = "growth.txt"\nseed = 5\nreplicates = 4\n', name="a.toml"))
        grid = read_runs(self.plan('script = "growth.txt"\nseed = 5\nreplicates = 2\n[grid]\nFLOW = [0.02, 0.03]\n',
                                   name="b.toml"))
        other = read_runs(self.plan('script = "growth.txt"\nseed = 6\nreplicates = 4\n', name="c.toml"))
        self.assertEqual([r[3] for r in first[1:]], [r[3] for r in grid[1:]])
        self.assertTrue(set(r[3] for r in first[1:]).isdisjoint(r[3] for r in other[1:]))


class LocalRunTest(Scratch):
    def test_run_repeat_collect_and_plot(self):
        # The third point stops every run at its override (not checked at planning).
        directory = self.plan('script = "growth.txt"\nseed = 6\nreplicates = 2\n'
                              '[grid]\nFLOW = [0.02, 0.05, "lots"]\n', "--no-check")
        first = tool("run", directory, "--jobs", "2")
        self.assertEqual(first.returncode, 1, first.stdout + first.stderr)
        self.assertIn("[6/6] run ", first.stdout)
        self.assertIn("run 4: stopped\n", first.stdout)
        self.assertIn("completed  4\n  stopped    2\n  failed     0\n", first.stdout)
        for run in ("4", "5"):
            self.assertIn('run %s stopped: Run stopped at override --set FLOW=lots: "lots" is not a number '
                          '(log: runs/000%s/log.txt)' % (run, run), first.stdout)

        # An interrupted run (its manifest still says running) and the stopped
        # ones run again; completed runs are left as they are.
        def manifest(run):
            with open(os.path.join(directory, "runs", run, "run.json")) as f:
                return json.load(f)
        kept = manifest("0000")
        interrupted = manifest("0001")
        interrupted.update(status="running", end_time=None)
        with open(os.path.join(directory, "runs", "0001", "run.json"), "w") as f:
            json.dump(interrupted, f)
        os.remove(os.path.join(directory, "runs", "0001", "exit_status"))
        status = tool("status", directory)
        self.assertIn("completed  3\n  stopped    2\n  failed     0\n  running    1\n", status.stdout)
        second = tool("run", directory)
        self.assertIn("3 of 6 runs to do", second.stdout)
        self.assertIn("completed  4\n  stopped    2\n", second.stdout)
        self.assertEqual(manifest("0000"), kept)
        self.assertEqual(manifest("0001")["status"], "completed")

        collected = tool("collect", directory)
        self.assertEqual(collected.returncode, 0, collected.stderr)
        self.assertIn("Not completed, left out: run(s) 4, 5", collected.stderr)
        table = read_table(directory)
        self.assertEqual(list(table[0]), ["run_id", "point", "replicate", "seed", "FLOW", "iteration",
                                          "size_eater", "conc_glucose"])
        self.assertEqual(len(table), 4 * 41)
        runs = read_runs(directory)
        by_run = {}
        for line in table:
            by_run.setdefault(line["run_id"], []).append(line)
        for row in runs[1:5]:
            lines = by_run[row[0]]
            self.assertEqual({(l["point"], l["replicate"], l["seed"], float(l["FLOW"])) for l in lines},
                             {(row[1], row[2], row[3], float(row[5]))})
            self.assertEqual([int(l["iteration"]) for l in lines], list(range(41)))
            with open(os.path.join(directory, row[4], "popSize.txt")) as f:
                self.assertEqual([float(l["size_eater"]) for l in lines], [float(x) for x in f.read().split()])
        # Replicates differ by their seeds alone.
        self.assertNotEqual(by_run["0"][-1]["size_eater"], by_run["1"][-1]["size_eater"])
        with open(os.path.join(directory, "ensemble.csv.gz"), "rb") as f:
            once = f.read()
        tool("collect", directory)
        with open(os.path.join(directory, "ensemble.csv.gz"), "rb") as f:
            self.assertEqual(f.read(), once, "collecting the same runs twice gave other bytes")

        plotted = tool("plot", directory, "--log")
        self.assertEqual(plotted.returncode, 0, plotted.stderr)
        self.assertEqual(sorted(os.listdir(os.path.join(directory, "plots"))), ["point_0000.png", "point_0001.png"])
        for name in os.listdir(os.path.join(directory, "plots")):
            with open(os.path.join(directory, "plots", name), "rb") as f:
                data = f.read()
            self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
            self.assertGreater(len(data), 5000)

    def test_input_files_reach_every_run(self):
        # The in/out-breeding example stops without the landscape files of its
        # .inputs directory, which is the default list of inputs.
        shutil.copy(os.path.join(SOURCE_ROOT, "examples", "09_in_out_breeding.txt"), self.root)
        shutil.copytree(os.path.join(SOURCE_ROOT, "examples", "09_in_out_breeding.inputs"),
                        os.path.join(self.root, "09_in_out_breeding.inputs"))
        directory = self.plan('script = "09_in_out_breeding.txt"\nmodel_type = 1\nseed = 1\nreplicates = 2\n')
        result = tool("run", directory)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("completed  2\n", result.stdout)
        self.assertTrue(os.path.isdir(os.path.join(directory, "runs", "0001", "landscape")))


if __name__ == "__main__":
    BINARY, TOOL = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
