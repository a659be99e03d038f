// Decoding throughput of both container kinds. Every case also reports the process's peak resident
// memory, so running one case per process (--benchmark_filter) measures that case's peak.
#include "container/nocta_repository.h"
#include "container/writer/nocta_writer.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace dormelo {
namespace {

constexpr std::string_view password = "01.01.1990";

const RsaKeyPair& key4096() {
    static const RsaKeyPair pair = generateTestKeyPair(4096);
    return pair;
}

Bytes payloadOf(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 2654435761U >> 24);
    }
    return bytes;
}

void reportMemory(benchmark::State& state, std::size_t containerSize) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["maxRssMiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["containerMiB"] = static_cast<double>(containerSize) / (1024.0 * 1024.0);
}

void parseNoctaV4(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto& pair = key4096();
    const Bytes file = writePublicKeyContainer(payloadOf(size), pair.publicKey);
    const std::size_t k = pair.publicKey.n.size();
    const std::size_t blocks = (size + k - 43) / (k - 42);
    const NoctaRepository repository;
    for (auto _ : state) {
        benchmark::DoNotOptimize(repository.parseNoctaV4(file, pair.privateKey));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["blocksPerSecond"] =
        benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsIterationInvariantRate);
    reportMemory(state, file.size());
}

void parseNoctaV3(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const Bytes file = writePasswordContainer(payloadOf(size), password);
    const NoctaRepository repository;
    for (auto _ : state) {
        benchmark::DoNotOptimize(repository.parseNoctaV3(file, password));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    reportMemory(state, file.size());
}

// Wall-clock time: the RSA blocks are decrypted on all hardware threads.
BENCHMARK(parseNoctaV4)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(parseNoctaV3)->Arg(1 << 20)->Arg(16 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dormelo

BENCHMARK_MAIN();
