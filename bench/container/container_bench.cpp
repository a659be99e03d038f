// Decoding throughput of both container kinds. Every case also reports the peak resident memory of
// one decoding before the timed runs: the peak mark is reset after the container was built, so it
// counts the container and what decoding needs, not the writer's work or the allocator's cache.
#include "container/asymmetric_encryption.h"
#include "container/errors.h"
#include "container/nocta_reader.h"
#include "container/nocta_repository.h"
#include "container/writer/nocta_writer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace dormelo {
namespace {

constexpr std::string_view password = "01.01.1990";

const RsaKeyPair& key4096() {
    static const RsaKeyPair pair = generateTestKeyPair(4096);
    return pair;
}

const RsaKeyPair& otherKey4096() {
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

// Linux: writing 5 to clear_refs resets the peak mark (VmHWM). Falls back to the process's peak.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <typename Decode>
void measureMemory(benchmark::State& state, std::size_t containerSize, const Decode& decode) {
    resetPeakMemory();
    benchmark::DoNotOptimize(decode());
    state.counters["peakRssMiB"] = peakMemoryMiB();
    state.counters["containerMiB"] = static_cast<double>(containerSize) / (1024.0 * 1024.0);
}

void parseNoctaV4(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto& pair = key4096();
    const Bytes file = writePublicKeyContainer(payloadOf(size), pair.publicKey);
    const std::size_t k = pair.publicKey.n.size();
    const std::size_t blocks = (size + k - 43) / (k - 42);
    const NoctaRepository repository;
    const auto decode = [&] { return repository.parseNoctaV4(file, pair.privateKey); };
    measureMemory(state, file.size(), decode);
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        benchmark::DoNotOptimize(decode());
    }
    const double cpuSeconds = processCpuSeconds() - cpuBefore;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["blocksPerSecond"] =
        benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsIterationInvariantRate);
    // Blocks per second of CPU time over all threads: comparable with a per-core rate even on a
    // machine that other work shares.
    state.counters["blocksPerCpuSecond"] = static_cast<double>(blocks * state.iterations()) / cpuSeconds;
}

void parseNoctaV3(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const Bytes file = writePasswordContainer(payloadOf(size), password);
    const NoctaRepository repository;
    const auto decode = [&] { return repository.parseNoctaV3(file, password); };
    measureMemory(state, file.size(), decode);
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        benchmark::DoNotOptimize(decode());
    }
    const double cpuSeconds = processCpuSeconds() - cpuBefore;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["bytesPerCpuSecond"] = static_cast<double>(size * state.iterations()) / cpuSeconds;
}

// A key that does not fit the container, as the older keys are tried: the RSA part alone (what each
// further key costs; the hull is decrypted once for all keys), and a whole container opened with a
// wrong key first and the right one second.
void wrongKeyTry(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const Bytes payload = encryptRsaOaepBlocks(payloadOf(size), key4096().publicKey);
    const AsymmetricEncryption wrong(otherKey4096().privateKey);
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(wrong.decrypt(payload));
            state.SkipWithError("a wrong key opened the payload");
        } catch (const NoctaDecodingException&) {
        }
    }
    state.counters["cpuMsPerTry"] =
        (processCpuSeconds() - cpuBefore) * 1000.0 / static_cast<double>(state.iterations());
}

void parseNoctaV4AfterAWrongKey(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const Bytes file = writePublicKeyContainer(payloadOf(size), key4096().publicKey);
    const std::vector<RsaPrivateKey> keys{otherKey4096().privateKey, key4096().privateKey};
    const NoctaRepository repository;
    for (auto _ : state) {
        benchmark::DoNotOptimize(repository.parseNoctaV4WithAnyKey(file, keys));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

BENCHMARK(wrongKeyTry)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(parseNoctaV4AfterAWrongKey)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A public-key container of 1 MiB opened by a reader that tries `range(0)` older keys of the same
// size first, newest first: each wrong key should cost about one RSA block, not a whole decoding.
void readerWithOlderKeys(benchmark::State& state) {
    static const std::vector<RsaKeyPair> older = [] {
        std::vector<RsaKeyPair> pairs;
        for (int i = 0; i < 3; ++i) {
            pairs.push_back(generateTestKeyPair(4096));
        }
        return pairs;
    }();
    const auto tries = static_cast<std::size_t>(state.range(0));
    const Bytes file = writePublicKeyContainer(payloadOf(1 << 20), key4096().publicKey);
    for (auto _ : state) {
        const NoctaReader reader(file);
        for (std::size_t i = 0; i < tries; ++i) {
            try {
                benchmark::DoNotOptimize(reader.decryptWithPrivateKey(older.at(i).privateKey));
            } catch (const NoctaDecodingException&) {
            }
        }
        benchmark::DoNotOptimize(reader.decryptWithPrivateKey(key4096().privateKey));
    }
}

// Wall-clock time: the RSA blocks are decrypted on all hardware threads.
BENCHMARK(parseNoctaV4)->Arg(64 << 10)->Arg(1 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(parseNoctaV3)->Arg(1 << 20)->Arg(16 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(readerWithOlderKeys)->Arg(0)->Arg(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// Peak memory of one decoding in a process of its own, so nothing of the writer's work counts:
//   --write-container v3|v4 SIZE DIR   writes DIR/container.nocta (and DIR/key.bin for v4)
//   --decode-container v3|v4 DIR       decodes it once and prints its peak resident memory
void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    Bytes bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return bytes;
}

// Key file: n, d, p, q, each as a 4-byte big-endian length and the number.
Bytes packKey(const RsaPrivateKey& key) {
    Bytes out;
    for (const Bytes* number : {&key.n, &key.d, &key.p, &key.q}) {
        const auto size = static_cast<std::uint32_t>(number->size());
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<std::uint8_t>(size >> shift));
        }
        out.insert(out.end(), number->begin(), number->end());
    }
    return out;
}

RsaPrivateKey unpackKey(const Bytes& bytes) {
    RsaPrivateKey key;
    std::size_t pos = 0;
    for (Bytes* number : {&key.n, &key.d, &key.p, &key.q}) {
        std::uint32_t size = 0;
        for (int i = 0; i < 4; ++i) {
            size = (size << 8) | bytes.at(pos++);
        }
        number->assign(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos + size));
        pos += size;
    }
    return key;
}

int writeContainerFiles(const std::string& kind, std::size_t size, const std::string& dir) {
    if (kind == "v4") {
        writeBytes(dir + "/container.nocta", writePublicKeyContainer(payloadOf(size), key4096().publicKey));
        writeBytes(dir + "/key.bin", packKey(key4096().privateKey));
    } else {
        writeBytes(dir + "/container.nocta", writePasswordContainer(payloadOf(size), password));
    }
    return 0;
}

int decodeContainerFile(const std::string& kind, const std::string& dir) {
    const Bytes file = readBytes(dir + "/container.nocta");
    const NoctaRepository repository;
    const Bytes result = kind == "v4" ? repository.parseNoctaV4(file, unpackKey(readBytes(dir + "/key.bin")))
                                      : repository.parseNoctaV3(file, password);
    std::printf("containerMiB %.3f payloadMiB %.3f peakRssMiB %.3f\n",
                static_cast<double>(file.size()) / 1048576.0, static_cast<double>(result.size()) / 1048576.0,
                peakMemoryMiB());
    return 0;
}

} // namespace
} // namespace dormelo

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "--write-container") {
        return dormelo::writeContainerFiles(args[1], std::stoul(args[2]), args[3]);
    }
    if (args.size() == 3 && args[0] == "--decode-container") {
        return dormelo::decodeContainerFile(args[1], args[2]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
