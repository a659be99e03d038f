/*
 * Turns the settings record into JSON and back. An absent folder becomes null and an empty one
 * stays "", so the two remain distinct through a round trip.
 */
#include "repositories/settings.h"

#include "core/errors.h"

namespace dormelo {

namespace {
constexpr const char* folderMember = "defaultExportFilePath";
}

// There are two levels of emptiness: no function keeps the folder, while a function that returns
// nullopt clears it.
Settings Settings::copyWith(const std::function<std::optional<QString>()>& defaultExportFilePath) const {
    if (!defaultExportFilePath) {
        return *this;
    }
    return Settings{defaultExportFilePath()};
}

nlohmann::ordered_json Settings::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (defaultExportFilePath) {
        json[folderMember] = defaultExportFilePath->toStdString();
    } else {
        json[folderMember] = nullptr;
    }
    return json;
}

Settings Settings::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) {
        throw TypeError("settings record is not a JSON object");
    }
    // A missing member reads like null. Other members are ignored, so toJson does not write them
    // back.
    const auto it = json.find(folderMember);
    if (it == json.end() || it->is_null()) {
        return Settings{};
    }
    if (!it->is_string()) {
        throw TypeError("defaultExportFilePath is neither a string nor null");
    }
    return Settings{QString::fromStdString(it->get<std::string>())};
}

} // namespace dormelo
