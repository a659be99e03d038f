#!/usr/bin/env bash
# The Windows build under Wine, in one run: `nocta.exe decrypt` of a 1 MiB public-key container
# (4096-bit key) against the Windows SDK's `openssl.exe speed rsa4096`, one process per core at once
# (what `-multi N` does where there is fork(); the Windows openssl.exe has no -multi). Both rates
# count RSA private operations per wall-clock second. Two ratios per round:
# - whole: the decryption's rate over the whole command (process start, key backup, file reading
#   and writing), as a double-click on the command pays it;
# - net (the goal, at least 0.9): the same with the start of `nocta.exe --help` taken off, which
#   loads the same libraries and exits. openssl's rate leaves out its own start too; under Wine that
#   start is about 0.1 s for any program that loads OpenSSL (Wine's user32 and time-zone set-up),
#   where real Windows takes milliseconds.
# Rounds of the three, back to back, since the machine may be shared; prints the medians.
#
# Usage: wine_decrypt_vs_openssl.sh PATH/TO/nocta.exe [SDK]
#   SDK: the unpacked Windows SDK (default: $DORMELO_WINDOWS_SDK, else /opt/dormelo-mingw).
#   WINEPREFIX: used when set; otherwise a new prefix is made in a temporary folder and removed.
#   DORMELO_BENCH_ROUNDS: rounds of openssl then nocta (default 3; the median ratio counts).
#   DORMELO_BENCH_RUNS: decryptions timed in a round (default 3; the median counts).
set -euo pipefail

nocta=${1:?usage: wine_decrypt_vs_openssl.sh PATH/TO/nocta.exe [SDK]}
sdk=${2:-${DORMELO_WINDOWS_SDK:-/opt/dormelo-mingw}}
rounds=${DORMELO_BENCH_ROUNDS:-3}
runs=${DORMELO_BENCH_RUNS:-3}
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

# One round: openssl, one process per core, each its own rate of private operations (sign/s, wall
# clock), then the decryptions, back to back, so that both meet the same load of the machine. The
# processes start one after another: 4 s each keep the time in which fewer of them run short.
openssl_round() {
    local i
    rm -f "$work"/openssl-*.txt
    for ((i = 0; i < cores; ++i)); do
        wine "$openssl" speed -mr -elapsed -seconds 4 rsa4096 >"$work/openssl-$i.txt" 2>/dev/null &
    done
    wait
    local count
    count=$(cat "$work"/openssl-*.txt | tr -d '\r' | grep -c '^+F2:' || true)
    [[ "$count" == "$cores" ]] || { echo "openssl speed gave $count of $cores rsa4096 results" >&2; exit 1; }
    cat "$work"/openssl-*.txt | tr -d '\r' | awk -F: '/^\+F2:/ { sum += $4 } END { printf "%.1f\n", sum }'
}
# Windows paths made once: winepath is a Wine program too, and would be timed with the decryption.
key_path=$(winepath -w "$work/key.noctaKey")
container_path=$(winepath -w "$work/container.nocta")
out_path=$(winepath -w "$work/out.xlsx")
decrypt_round() { # the median of $runs decryptions, in seconds
    local i start
    for ((i = 0; i < runs; ++i)); do
        rm -f "$work/out.xlsx"
        start=$(now)
        wine "$nocta" decrypt --key-backup "$key_path" "$container_path" -o "$out_path" >/dev/null
        since "$start"
        cmp -s "$work/payload.xlsx" "$work/out.xlsx" || { echo "the decrypted payload differs" >&2; exit 1; }
    done | median
}
start_round() { # the median of $runs starts of the program that do no work, in seconds
    local i start
    for ((i = 0; i < runs; ++i)); do
        start=$(now)
        wine "$nocta" --help >/dev/null
        since "$start"
    done | median
}
wholes=()
nets=()
for ((round = 1; round <= rounds; ++round)); do
    reference=$(openssl_round)
    seconds=$(decrypt_round)
    startup=$(start_round)
    whole=$(awk -v r="$reference" -v s="$seconds" -v b="$blocks" 'BEGIN { printf "%.3f", b / s / r }')
    net=$(awk -v r="$reference" -v s="$seconds" -v u="$startup" -v b="$blocks" 'BEGIN { printf "%.3f", b / (s - u) / r }')
    wholes+=("$whole")
    nets+=("$net")
    printf 'round %d: openssl.exe %7.1f ops/s; nocta.exe decrypt %.3f s, start alone %.3f s; ratio whole %.2f, net %.2f\n' \
        "$round" "$reference" "$seconds" "$startup" "$whole" "$net"
done
whole=$(printf '%s\n' "${wholes[@]}" | median)
net=$(printf '%s\n' "${nets[@]}" | median)

awk -v cores="$cores" -v whole="$whole" -v net="$net" -v rounds="$rounds" -v blocks="$blocks" 'BEGIN {
    printf "cores %d, 1 MiB container = %d RSA-4096 blocks, medians of %d rounds\n", cores, blocks, rounds
    printf "ratio whole command %.2f; net of the start %.2f (goal >= 0.9)\n", whole, net
}'
