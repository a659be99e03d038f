#!/usr/bin/env bash
# The Windows build under Wine, in one run: `nocta.exe decrypt` of a 1 MiB public-key container
# (4096-bit key) against the Windows SDK's `openssl.exe speed rsa4096`, one process per core at once
# (what `-multi N` does where there is fork(); the Windows openssl.exe has no -multi). Both rates
# count RSA private operations per wall-clock second; the decryption's includes the whole command
# (process start, key backup, file reading and writing), as a physician's double-click pays it.
# Prints the ratio; the goal is at least 0.9.
#
# Usage: wine_decrypt_vs_openssl.sh PATH/TO/nocta.exe [SDK]
#   SDK: the unpacked Windows SDK (default: $DORMELO_WINDOWS_SDK, else /opt/dormelo-mingw).
#   WINEPREFIX: used when set; otherwise a new prefix is made in a temporary folder and removed.
#   DORMELO_BENCH_RUNS: decryptions timed (default 5; the median counts).
set -euo pipefail

nocta=${1:?usage: wine_decrypt_vs_openssl.sh PATH/TO/nocta.exe [SDK]}
sdk=${2:-${DORMELO_WINDOWS_SDK:-/opt/dormelo-mingw}}
runs=${DORMELO_BENCH_RUNS:-5}
[[ -f "$nocta" ]] || { echo "not a file: $nocta" >&2; exit 2; }
openssl=$sdk/bin/openssl.exe
[[ -f "$openssl" ]] || { echo "no openssl.exe in $sdk/bin (the Windows SDK)" >&2; exit 2; }
command -v wine >/dev/null || { echo "wine is not installed" >&2; exit 2; }

cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ -z "${WINEPREFIX:-}" ]]; then
    export WINEPREFIX=$work/prefix
    wineboot -i >/dev/null 2>&1
fi
# The SDK's DLLs (OpenSSL, the C++ runtime) are found as Windows finds them on its PATH.
export WINEPATH="$(winepath -w "$sdk/bin" 2>/dev/null)"

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.4f\n", b - a }'; }
# Median of the numbers on stdin.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The container: a 4096-bit pair, 1 MiB of payload, 470 bytes of it per RSA block.
payload_bytes=$((1 << 20))
wine "$nocta" keygen --backup "$(winepath -w "$work/key.noctaKey")" >/dev/null
head -c "$payload_bytes" /dev/urandom >"$work/payload.xlsx"
wine "$nocta" encrypt --key-backup "$(winepath -w "$work/key.noctaKey")" \
    "$(winepath -w "$work/payload.xlsx")" -o "$(winepath -w "$work/container.nocta")" >/dev/null
blocks=$(((payload_bytes + 469) / 470))
wine "$nocta" >/dev/null 2>&1 || true # the first start of a program fills Wine's caches

# openssl: one process per core, each its own rate of private operations (sign/s, wall clock).
for ((i = 0; i < cores; ++i)); do
    wine "$openssl" speed -mr -elapsed -seconds 3 rsa4096 >"$work/openssl-$i.txt" 2>/dev/null &
done
wait
openssl_rate=$(cat "$work"/openssl-*.txt | tr -d '\r' | awk -F: '/^\+F2:/ { sum += $4; n++ } END { if (n) printf "%.1f", sum; print "" }')
openssl_count=$(cat "$work"/openssl-*.txt | tr -d '\r' | grep -c '^+F2:' || true)
[[ "$openssl_count" == "$cores" ]] ||
    { echo "openssl speed gave $openssl_count of $cores rsa4096 results" >&2; exit 1; }

# nocta: the whole decryption, and for comparison a start that only reads its command line.
decrypt_times=()
for ((i = 0; i < runs; ++i)); do
    rm -f "$work/out.xlsx"
    start=$(now)
    wine "$nocta" decrypt --key-backup "$(winepath -w "$work/key.noctaKey")" \
        "$(winepath -w "$work/container.nocta")" -o "$(winepath -w "$work/out.xlsx")" >/dev/null
    decrypt_times+=("$(since "$start")")
    cmp -s "$work/payload.xlsx" "$work/out.xlsx" || { echo "the decrypted payload differs" >&2; exit 1; }
done
start_times=()
for ((i = 0; i < runs; ++i)); do
    start=$(now)
    wine "$nocta" >/dev/null 2>&1 || true
    start_times+=("$(since "$start")")
done
decrypt_seconds=$(printf '%s\n' "${decrypt_times[@]}" | median)
start_seconds=$(printf '%s\n' "${start_times[@]}" | median)

awk -v cores="$cores" -v reference="$openssl_rate" -v blocks="$blocks" -v seconds="$decrypt_seconds" \
    -v startup="$start_seconds" -v runs="$runs" 'BEGIN {
    ours = blocks / seconds
    printf "cores                                        %d\n", cores
    printf "openssl.exe speed rsa4096, %d processes       %.1f private ops/s\n", cores, reference
    printf "nocta.exe decrypt, 1 MiB (%d RSA blocks)    %.3f s (median of %d) = %.1f blocks/s\n", blocks, seconds, runs, ours
    printf "ratio                                        %.2f (goal >= 0.9)\n", ours / reference
    printf "  start of nocta.exe under Wine alone        %.3f s; without it %.1f blocks/s, ratio %.2f\n", startup, blocks / (seconds - startup), blocks / (seconds - startup) / reference
}'
