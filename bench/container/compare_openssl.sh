#!/usr/bin/env bash
# Compares container decoding with OpenSSL on this machine, in one run:
#   - public-key containers: our RSA blocks per second (4096-bit key, 1 MiB payload, all threads)
#     next to `openssl speed rsa4096` private operations per second times the number of cores;
#   - password containers: MB/s on a 1 MiB payload;
#   - peak resident memory of one decoding against 4 x container size + 32 MiB.
# Usage: compare_openssl.sh PATH/TO/container_bench   (builds nothing itself)
set -euo pipefail

bench=${1:?usage: compare_openssl.sh PATH/TO/container_bench}
[[ -x "$bench" ]] || { echo "not an executable: $bench" >&2; exit 2; }
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Machine-readable line "+F2:<count>:4096:<sign/s>:<verify/s>". openssl speed counts CPU time by
# default; -elapsed counts wall-clock time like our blocks per second, which matters when other work
# shares the machine.
openssl_rate() {
    openssl speed -mr -seconds 2 "$@" rsa4096 2>/dev/null | awk -F: '/^\+F2:/ {print $4}'
}
openssl_rate=$(openssl_rate)
openssl_elapsed_rate=$(openssl_rate -elapsed)
[[ -n "$openssl_rate" && -n "$openssl_elapsed_rate" ]] || { echo "openssl speed gave no rsa4096 result" >&2; exit 1; }

# One JSON value of a benchmark run: counter $2 of the run named $1.
counter() {
    awk -v name="\"name\": \"$1\"," -v key="\"$2\":" '
        index($0, name) { found = 1 }
        found && index($0, key) { sub(/.*: /, ""); sub(/,$/, ""); print; exit }' "$work/bench.json"
}

"$bench" --benchmark_filter='parseNoctaV4/1048576|parseNoctaV3/1048576' --benchmark_min_time=3 \
    --benchmark_format=json --benchmark_out="$work/bench.json" --benchmark_out_format=json >/dev/null
blocks_per_second=$(counter "parseNoctaV4/1048576/real_time" blocksPerSecond)
blocks_per_cpu_second=$(counter "parseNoctaV4/1048576/real_time" blocksPerCpuSecond)
v3_bytes_per_second=$(counter "parseNoctaV3/1048576/real_time" bytes_per_second)
v3_bytes_per_cpu_second=$(counter "parseNoctaV3/1048576/real_time" bytesPerCpuSecond)

peak() { # kind size -> "containerMiB X payloadMiB Y peakRssMiB Z"
    "$bench" --write-container "$1" "$2" "$work"
    "$bench" --decode-container "$1" "$work"
}
v4_memory=$(peak v4 $((1 << 20)))
v3_memory=$(peak v3 $((16 << 20)))

awk -v ours="$blocks_per_second" -v ourscpu="$blocks_per_cpu_second" -v rate="$openssl_rate" \
    -v elapsed="$openssl_elapsed_rate" -v cores="$cores" -v v3="$v3_bytes_per_second" \
    -v v3cpu="$v3_bytes_per_cpu_second" \
    -v m4="$v4_memory" -v m3="$v3_memory" 'BEGIN {
    reference = rate * cores
    printf "cores                                   %d\n", cores
    printf "openssl speed rsa4096 private ops/s     %.1f per core, %.1f x %d cores = %.1f\n", rate, rate, cores, reference
    printf "parseNoctaV4 (4096-bit, 1 MiB) blocks/s %.1f\n", ours
    printf "ratio                                   %.1f %% (target >= 85 %%)\n", 100 * ours / reference
    printf "  same, openssl -elapsed (wall clock)    %.1f x %d = %.1f, ratio %.1f %%\n", elapsed, cores, elapsed * cores, 100 * ours / (elapsed * cores)
    printf "  per CPU second, all threads            %.1f blocks, ratio to one core %.1f %%\n", ourscpu, 100 * ourscpu / rate
    printf "parseNoctaV3 (1 MiB)                    %.1f MB/s (target >= 500 MB/s)\n", v3 / 1e6
    printf "  per CPU second                         %.1f MB\n", v3cpu / 1e6
    n = split(m4, a, " "); printf "peak memory v4 1 MiB                    %.1f MiB for a %.2f MiB container (bound %.1f MiB)\n", a[6], a[2], 4 * a[2] + 32
    n = split(m3, b, " "); printf "peak memory v3 16 MiB                   %.1f MiB for a %.2f MiB container (bound %.1f MiB)\n", b[6], b[2], 4 * b[2] + 32
}'
