// Generates 4096-bit key pairs the way the menu does and reports each run's wall time.
#include "platform/fortuna_random.h"
#include "platform/rsa_key_generator.h"

#include <benchmark/benchmark.h>

namespace {

void createKeyPair(benchmark::State& state) {
    auto random = dormelo::FortunaRandom::seededFromSystem();
    for (auto _ : state) {
        benchmark::DoNotOptimize(dormelo::RsaKeyGenerator::generate(*random));
    }
}
BENCHMARK(createKeyPair)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
