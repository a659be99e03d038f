// The fast hull JSON reader against the plain JSON parser: both must agree on every text.
#include "container/errors.h"
#include "container/hull_json.h"

#include <cstdlib>
#include <optional>
#include <string>

using nlohmann::ordered_json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ordered_json expected = ordered_json::parse(text, nullptr, false);
    for (const bool owned : {false, true}) {
        std::optional<ordered_json> read;
        try {
            read = owned ? dormelo::parseHullJson(std::string(text)) : dormelo::parseHullJson(text);
        } catch (const dormelo::NoctaDecodingException&) {
        }
        if (read.has_value() == expected.is_discarded() || (read && *read != expected)) {
            std::abort();
        }
    }
    return 0;
}
