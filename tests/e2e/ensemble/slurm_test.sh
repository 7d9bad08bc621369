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
job="$("$ensemble" submit "$scratch/cluster" --max-running 2 --time 5)"
echo "submitted job $job"
waited=0
while squeue --noheader --jobs "$job" 2>/dev/null | grep -q .; do
  if [ "$waited" -ge "$limit" ]; then
    echo "the job array is still queued after ${limit}s" >&2
    squeue --jobs "$job" >&2 || true
    scancel "$job" || true
    exit 1
  fi
  sleep 1
  waited=$((waited + 1))
done

"$ensemble" status "$scratch/cluster" | tee "$scratch/status.txt"
grep -q "completed  6$" "$scratch/status.txt" || { echo "not every run completed on the cluster" >&2; exit 1; }
# Everything has completed: a second submission has nothing to do.
"$ensemble" submit "$scratch/cluster" 2>&1 | grep -q "Nothing to submit: 6 runs completed" ||
  { echo "a resubmission did not skip the completed runs" >&2; exit 1; }
"$ensemble" collect "$scratch/cluster"
cmp "$scratch/local/ensemble.csv.gz" "$scratch/cluster/ensemble.csv.gz" ||
  { echo "the tables of the local and the Slurm run differ" >&2; exit 1; }
echo "slurm test passed: the local and the cluster ensembles collect to the same table"
