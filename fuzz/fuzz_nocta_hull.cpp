// Container decoding from the hull inwards. The input is the hull's plaintext, sealed here with the
// build's hull key, so that the fuzzer works on what follows authentication: UTF-8, the hull JSON,
// its members, Base64 and the payload of either kind. The raw input is tried as a container, too.
#include "container/errors.h"
#include "container/nocta_repository.h"
#include "container/writer/nocta_writer.h"

namespace {

const dormelo::RsaKeyPair& key() {
    static const dormelo::RsaKeyPair pair = dormelo::generateTestKeyPair(1024);
    return pair;
}

void decodeBothKinds(std::span<const std::uint8_t> container) {
    const dormelo::NoctaRepository repository;
    try {
        static_cast<void>(repository.parseNoctaV3(container, "passwort"));
    } catch (const dormelo::NoctaParseExpection&) {
    } catch (const dormelo::NoctaDecodingException&) {
    }
    try {
        static_cast<void>(repository.parseNoctaV4(container, key().privateKey));
    } catch (const dormelo::NoctaParseExpection&) {
    } catch (const dormelo::NoctaDecodingException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    decodeBothKinds(input);
    decodeBothKinds(dormelo::sealHull(input));
    return 0;
}
