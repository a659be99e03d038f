// Loading the preferences file: any content is read into entries or refused as not JSON; the
// entries read can be looked up and written back.
#include "core/errors.h"
#include "fuzz_qt.h"
#include "platform/preferences_store.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dormelo::fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using dormelo::PreferencesStore;
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    nlohmann::ordered_json entries;
    try {
        entries = PreferencesStore::parseFile(content);
    } catch (const dormelo::FormatException&) {
        return 0;
    }
    if (!entries.is_object()) {
        std::abort();
    }
    const std::string prefix = PreferencesStore::keyPrefix;
    for (const auto& [key, value] : entries.items()) {
        if (key.starts_with(prefix)) {
            const auto name = QString::fromStdString(key.substr(prefix.size()));
            if (PreferencesStore::entry(entries, name).has_value() != value.is_string()) {
                std::abort();
            }
        }
    }
    // What the next write does: the entries plus one, as one JSON text.
    entries[prefix + "user_settings"] = "{}";
    static_cast<void>(entries.dump());
    return 0;
}
