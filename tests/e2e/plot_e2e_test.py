#!/usr/bin/python3
"""Runs tools/microcosm-plot on small runs of the real program and checks the
figures it promises: each one a valid, non-empty PNG image."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

BINARY, PLOT = sys.argv[1], sys.argv[2]

PLATE = """declare
DIMENSION = 2D: 4x3
VOLUME = 12
SUBSTRATES
NSUB
SUB_NAME = glucose
CONCENTRATION = 0.02
END NSUB
SSUB
SUB_NAME = acetate
CONCENTRATION = 0
END SSUB
end substrates
DIFFUSION_RATE = 0.1
POPULATION = 1
POP_NAME = eater
(1,1)=1e6
INCREASER = LIEBIG
GENE_N = 1; allele_values: 0.5; allele_concentrations: 1
GENE_P = 1; allele_values: 1; allele_concentrations: 1
end pop
end declare
ITERATE = 30
"""

RUNS = {
    # 2D: time series and one map per population and substrate; the same
    # from run.nc. (The first word of an entry is the model type and further
    # options of the run.)
    "plate": ("", PLATE, ["population_sizes.png", "substrates.png", "map_eater.png", "map_substrate_glucose.png",
      "map_substrate_acetate.png"]),
    "plate_netcdf": ("2 --output netcdf", PLATE, ["population_sizes.png", "substrates.png", "map_eater.png",
                                            "map_substrate_glucose.png", "map_substrate_acetate.png"]),
    # 3D: the maps show one z-slice.
    "cube": ("", """declare
DIMENSION = 3D: 3x3x3
VOLUME = 27
NONSPECIFIC = 1
SPECIFIC = 0
SUBSTRATES_NS = 0.02
SUBSTRATES_SS =
POPULATION = 1
SIZE = 1e7
INCREASER = LIEBIG
GENE_N = 1; allele_values: 0.5; allele_concentrations: 1
end pop
end declare
ITERATE = 10
""", ["population_sizes.png", "substrates.png", "map_P1.png", "map_substrate_N0.png"]),
    # Monomorph model: allele frequencies; 1D: space-time maps.
    "genotypes": ("1", """declare
DIMENSION = 1D: 3
VOLUME = 3
SUBSTRATES
NSUB
SUB_NAME = glucose
CONCENTRATION = 0.02
END NSUB
end substrates
POPULATION = 1
POP_NAME = lineage
SIZE = 3e6
INCREASER = LIEBIG
GENE_N = 1; allele_values: 0.3, 0.4; allele_concentrations: 0.9, 0.1
end pop
end declare
ITERATE = 20
""", ["population_sizes.png", "substrates.png", "alleles_lineage.png", "spacetime_lineage.png",
      "spacetime_glucose.png"]),
}


def check_png(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "%s is no PNG" % path
    assert data[12:16] == b"IHDR", "%s has no image header" % path
    width, height = struct.unpack(">II", data[16:24])
    assert width > 100 and height > 100, "%s is %dx%d" % (path, width, height)
    assert len(data) > 5000, "%s holds only %d bytes" % (path, len(data))
    assert b"IEND" in data[-12:], "%s is cut short" % path


def main():
    failures = 0
    root = tempfile.mkdtemp(prefix="microcosm-plot-test-")
    try:
        for name, (model_type, script, expected) in RUNS.items():
            run = os.path.join(root, name)
            os.makedirs(run)
            with open(os.path.join(run, "model.txt"), "w") as f:
                f.write(script)
            subprocess.run([BINARY, "model.txt"] + model_type.split(), cwd=run, check=True,
                           stdout=subprocess.DEVNULL)
            subprocess.run([PLOT, run, "--script", os.path.join(run, "model.txt"), "--log"], check=True,
                           stdout=subprocess.DEVNULL)
            written = sorted(os.listdir(os.path.join(run, "plots")))
            for png in expected:
                try:
                    check_png(os.path.join(run, "plots", png))
                    print("ok %s/%s" % (name, png))
                except (AssertionError, OSError) as problem:
                    failures += 1
                    print("FAILED %s/%s: %s (written: %s)" % (name, png, problem, written))
        # A directory that holds no run is refused with a message.
        refused = subprocess.run([PLOT, root], capture_output=True, text=True)
        if refused.returncode == 0 or "popSize.txt is missing" not in refused.stderr:
            failures += 1
            print("FAILED: a directory without a run was not refused: %r" % refused.stderr)
    finally:
        if failures == 0:
            shutil.rmtree(root)
    print("%d failed" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
