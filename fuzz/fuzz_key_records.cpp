// Key records and backup texts. The input is read both as one key record and as a backup text;
// either is accepted or refused with one of the failures the repository names, nothing else. An
// accepted record encodes back to a record that reads the same.
#include "fuzz_qt.h"
#include "repositories/key_management_errors.h"
#include "repositories/key_management_repository.h"
#include "support/in_memory_secret_store.h"

#include <cstdlib>

namespace dormelo {
namespace {

template <typename Function>
void refusedOnlyAsDocumented(Function&& function) {
    try {
        function();
    } catch (const FormatException&) {
    } catch (const KeyParameterMissmatch&) {
    } catch (const TypeError&) {
    } catch (const ArgumentError&) {
    }
}

// Stores that answer at once and write nothing to disk (a preferences store without a folder
// refuses every write).
LocalStorage& storage() {
    static LocalStorage instance(std::make_shared<PreferencesStore>(QString()),
                                 std::make_shared<InMemorySecretStore>());
    return instance;
}

} // namespace
} // namespace dormelo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dormelo::fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dormelo;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    refusedOnlyAsDocumented([&] {
        const RsaKey key = KeyManagementRepository::decode(text);
        if (KeyManagementRepository::decode(KeyManagementRepository::encode(key)) != key) {
            std::abort();
        }
    });
    refusedOnlyAsDocumented([&] {
        KeyManagementRepository repository(storage(), nullptr);
        static_cast<void>(fuzz::runNow(repository.importKeyPair(text)));
    });
    return 0;
}
