#include "repositories/settings_repository.h"

#include "repositories/json_record.h"

namespace dormelo {

SettingsRepository::SettingsRepository(LocalStorage& storage)
    : m_storage(storage) {}

QCoro::Task<Settings> SettingsRepository::get() {
    const std::optional<nlohmann::ordered_json> json =
        co_await readJsonRecord(m_storage, storageKey, "settings record is not JSON");
    if (!json) {
        co_return Settings{};
    }
    co_return Settings::fromJson(*json);
}

QCoro::Task<void> SettingsRepository::save(Settings settings) {
    // The flag is not looked at: a failed write keeps the value for this run.
    co_await writeJsonRecord(m_storage, storageKey, settings.toJson());
}

} // namespace dormelo
