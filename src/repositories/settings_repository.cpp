#include "repositories/settings_repository.h"

#include "core/errors.h"

namespace dormelo {

SettingsRepository::SettingsRepository(LocalStorage& storage)
    : m_storage(storage) {}

QCoro::Task<Settings> SettingsRepository::get() {
    const std::optional<QString> text = co_await m_storage.get(QString::fromLatin1(storageKey));
    if (!text) {
        co_return Settings{};
    }
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(text->toStdString());
    } catch (const nlohmann::json::exception& e) {
        // A syntax error, or a number beyond the range of double (out_of_range).
        throw FormatException(std::string("settings record is not JSON: ") + e.what());
    }
    co_return Settings::fromJson(json);
}

QCoro::Task<void> SettingsRepository::save(Settings settings) {
    // The flag is not looked at: a failed write keeps the value for this run.
    co_await m_storage.set(QString::fromLatin1(storageKey), QString::fromStdString(settings.toJson().dump()));
}

} // namespace dormelo
