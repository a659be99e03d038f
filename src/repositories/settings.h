// The tool's own settings record, stored as JSON under "settings".
#pragma once

#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace dormelo {

struct Settings {
    // The folder the save dialog opens in (a folder despite the name). Empty and absent are
    // different values; both mean "no default folder".
    std::optional<QString> defaultExportFilePath;

    bool operator==(const Settings&) const = default;

    // A copy whose folder is what the getter yields; an empty getter keeps the folder.
    [[nodiscard]] Settings
    copyWith(const std::function<std::optional<QString>()>& defaultExportFilePath) const;

    // {"defaultExportFilePath": "<folder>" | null}; the member is always written.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // TypeError when the value is not an object or the member is neither a string nor null.
    [[nodiscard]] static Settings fromJson(const nlohmann::ordered_json& json);
};

} // namespace dormelo
