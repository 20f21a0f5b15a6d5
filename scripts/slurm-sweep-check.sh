#!/usr/bin/env bash
# A small sweep run twice, on this machine and through Slurm (an array of
# shards, then their merge, submitted with sbatch --wait): the two results
# files must be the same bytes. Run it inside scripts/slurm-cluster.sh.
#
#   scripts/slurm-cluster.sh scripts/slurm-sweep-check.sh SWARMLAB EXAMPLES_FOLDER
set -euo pipefail
program=$(realpath "$1")
examples=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/swarmlab-sweep.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cat >"small sweep.swarmexp" <<DESIGN
{
  "format": "swarmlab-experiment",
  "version": 1,
  "base": {"setup": "$examples/01-murmuration.swarm"},
  "vary": [{"setting": "population", "values": [30, 60]}, {"setting": "sightRadius", "from": 20, "to": 120, "step": 50}],
  "repetitions": 2,
  "steps": 60,
  "measureEvery": 20,
  "seed": 42
}
DESIGN
"$program" experiment "small sweep.swarmexp" --out local.csv --jobs 2 2>/dev/null
"$program" experiment "small sweep.swarmexp" --out "cluster results.csv" --slurm-script 3 >sweep.sh
bash sweep.sh --wait >/dev/null
for part in "cluster results.csv.part0" "cluster results.csv.part1" "cluster results.csv.part2"; do
  [[ -s "$part" ]] || { echo "slurm sweep: $part is missing" >&2; exit 1; }
done
cmp local.csv "cluster results.csv"
cmp local-summary.csv "cluster results-summary.csv"
echo "slurm sweep: the merged results are the local run's bytes ($(wc -l <local.csv) lines)"
