#!/usr/bin/env bash
# Usage: slurm_test.sh MICROCOSM_BINARY
# The same ensemble (2 parameter points x 3 replicates of a small model) run on
# this machine with `run` and as a Slurm job array on a one-node cluster
# (scripts/slurm-local) must give the same collected table, byte for byte.
# The cluster is brought down however the test ends.
set -euo pipefail
binary="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
ensemble="$root/tools/microcosm-ensemble"
limit="${SLURM_TEST_SECONDS:-120}"
export MICROCOSM="$binary"

scratch="$(mktemp -d /tmp/microcosm-slurm-test-XXXXXX)"
cleanup() {
  local status=$?
  "$root/scripts/slurm-local" down || true
  if [ "$status" -eq 0 ]; then rm -rf "$scratch"; else echo "slurm test FAILED; its files are in $scratch" >&2; fi
  exit "$status"
}
trap cleanup EXIT INT TERM

cp "$here/growth.txt" "$here/sweep.toml" "$scratch/"
"$ensemble" plan "$scratch/sweep.toml" -o "$scratch/local"
"$ensemble" plan "$scratch/sweep.toml" -o "$scratch/cluster"
"$ensemble" run "$scratch/local" >/dev/null || { "$ensemble" status "$scratch/local"; exit 1; }
"$ensemble" collect "$scratch/local"

"$root/scripts/slurm-local" up

# wait_for JOB: until the job array has left the queue, within the time limit.
wait_for() {
  local waited=0
  while squeue --noheader --jobs "$1" 2>/dev/null | grep -q .; do
    if [ "$waited" -ge "$limit" ]; then
      echo "job $1 is still queued after ${limit}s" >&2
      squeue --jobs "$1" >&2 || true
      scancel "$1" || true
      return 1
    fi
    sleep 1
    waited=$((waited + 1))
  done
}

job="$("$ensemble" submit "$scratch/cluster" --max-running 2 --time 5)"
echo "submitted job $job"
wait_for "$job"
"$ensemble" status "$scratch/cluster" | tee "$scratch/status.txt"
grep -q "completed  6$" "$scratch/status.txt" || { echo "not every run completed on the cluster" >&2; exit 1; }

# Run 4 as a time limit leaves it: its manifest says running, its task has
# left the queue. status calls it failed, and a resubmission runs it alone.
python3 - "$scratch/cluster/runs/0004" <<'PY'
import json, os, sys
path = os.path.join(sys.argv[1], "run.json")
manifest = json.load(open(path))
manifest.update(status="running", end_time=None)
json.dump(manifest, open(path, "w"))
os.remove(os.path.join(sys.argv[1], "exit_status"))
PY
"$ensemble" status "$scratch/cluster" | tee "$scratch/status.txt"
grep -q "failed     1$" "$scratch/status.txt" && grep -q "run 4 failed: interrupted, its Slurm task" "$scratch/status.txt" ||
  { echo "status did not report the interrupted run" >&2; exit 1; }
job="$("$ensemble" submit "$scratch/cluster" 2>"$scratch/submit.txt")"
grep -q "1 run(s), tasks 4$" "$scratch/submit.txt" || { cat "$scratch/submit.txt" >&2; echo "the resubmission was not run 4 alone" >&2; exit 1; }
wait_for "$job"
"$ensemble" status "$scratch/cluster" | grep -q "completed  6$" || { echo "run 4 did not complete again" >&2; exit 1; }
"$ensemble" submit "$scratch/cluster" 2>&1 | grep -q "Nothing to submit: 6 runs completed" ||
  { echo "a resubmission did not skip the completed runs" >&2; exit 1; }

"$ensemble" collect "$scratch/cluster"
cmp "$scratch/local/ensemble.csv.gz" "$scratch/cluster/ensemble.csv.gz" ||
  { echo "the tables of the local and the Slurm run differ" >&2; exit 1; }
echo "slurm test passed: the local and the cluster ensembles collect to the same table"
