#!/usr/bin/env bash
# A real single-node Slurm cluster for the tests, run as the current user in a
# temporary folder: munged with its own key, socket and pid file, slurmctld and
# slurmd from a slurm.conf generated there. Nothing of the machine's own Slurm
# or munge configuration is read or touched. Runs COMMAND with SLURM_CONF set
# (so sbatch, squeue and scontrol talk to this cluster), then stops every
# daemon by its PID and removes the folder, however COMMAND ends.
#
#   scripts/slurm-cluster.sh COMMAND [ARGUMENTS...]
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 COMMAND [ARGUMENTS...]" >&2
  exit 2
fi
for tool in munged slurmctld slurmd sbatch scontrol; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is not installed (scripts/install-deps.sh)" >&2; exit 77; }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/swarmlab-slurm.XXXXXX")
chmod 700 "$dir"
pids=()
stop() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  if ((status != 0)); then
    for log in "$dir"/*.log; do [[ -e "$log" ]] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }; done
  fi
  rm -rf "$dir"
  exit "$status"
}
trap stop EXIT
trap 'exit 130' INT TERM

# A free TCP port on this machine.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return; fi
  done
}

# Waits until a pid file names a live process; prints the pid.
wait_pid() {
  local file=$1 pid
  for _ in $(seq 100); do
    if [[ -s "$file" ]] && pid=$(<"$file") && kill -0 "$pid" 2>/dev/null; then echo "$pid"; return; fi
    sleep 0.1
  done
  echo "$0: $(basename "$file" .pid) did not start" >&2
  return 1
}

# munge: its own key, socket, pid file, log and seed.
head -c 1024 /dev/urandom >"$dir/munge.key"
chmod 400 "$dir/munge.key"
munged --key-file="$dir/munge.key" --socket="$dir/munge.socket" --pid-file="$dir/munged.pid" \
  --log-file="$dir/munged.log" --seed-file="$dir/munged.seed" --force
pids+=("$(wait_pid "$dir/munged.pid")")

host=$(hostname -s)
user=$(id -un)
cpus=$(nproc)
mkdir -p "$dir/state" "$dir/spool"
: >"$dir/plugstack.conf"
cat >"$dir/slurm.conf" <<CONF
ClusterName=swarmlab-test
SlurmctldHost=$host
SlurmUser=$user
SlurmdUser=$user
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
AuthType=auth/munge
AuthInfo=socket=$dir/munge.socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
PlugStackConfig=$dir/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=30
MinJobAge=30
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$dir/slurm.conf"

slurmctld -f "$SLURM_CONF" -i
pids+=("$(wait_pid "$dir/slurmctld.pid")")
slurmd -f "$SLURM_CONF"
pids+=("$(wait_pid "$dir/slurmd.pid")")

# Ready once the node takes jobs.
for _ in $(seq 150); do
  state=$(scontrol show node "$host" 2>/dev/null | sed -n 's/.*State=\([A-Z+]*\).*/\1/p' | head -n1)
  [[ "$state" == IDLE* ]] && break
  sleep 0.2
done
[[ "${state:-}" == IDLE* ]] || { echo "$0: the node is not ready (${state:-no answer})" >&2; exit 1; }

"$@"
