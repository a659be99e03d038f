#!/usr/bin/env bash
# Median wall time of RSA-4096 key generation: ours against `openssl genrsa 4096`, RUNS each.
# Usage: bench/keys/compare.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?build folder}
runs=${2:-9}
bench="$build/bench/keys/key_generation_bench"

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

ours=$("$bench" --benchmark_repetitions="$runs" --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 == "\"createKeyPair/iterations:1/real_time\"" {print $3}' | median)
theirs=$(for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    openssl genrsa 4096 >/dev/null 2>&1
    echo $(( ($(date +%s%N) - start) / 1000000 ))
done | median)
echo "createKeyPair median: ${ours} ms"
echo "openssl genrsa 4096 median: ${theirs} ms"
awk -v a="$ours" -v b="$theirs" 'BEGIN {printf "ratio: %.2f (target <= 1.5)\n", a / b}'
