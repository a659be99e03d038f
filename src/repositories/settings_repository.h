// Reads and writes the Settings record; caches nothing, so every get sees the latest save.
#pragma once

#include "data_providers/local_storage.h"
#include "data_providers/storage_keys.h"
#include "repositories/settings.h"

#include <QCoro/QCoroTask>

namespace dormelo {

class SettingsRepository {
public:
    static constexpr const char* storageKey = storage_keys::settings;

    explicit SettingsRepository(LocalStorage& storage);

    // The stored record, or the default one. FormatException when the stored text is not JSON,
    // TypeError when it is not a settings object.
    QCoro::Task<Settings> get();
    // Completes once the store has been written.
    QCoro::Task<void> save(Settings settings);

private:
    LocalStorage& m_storage;
};

} // namespace dormelo
