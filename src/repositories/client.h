// The signed-in physician's account record, as cached under "client".
#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace dormelo {

struct Client {
    QString id;
    QString name;
    QString address;
    QString email;
    QString jobTitle;
    QString publicKey;
    bool verified = false;

    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // Fails with TypeError when a key is missing, null or of another type; other keys are ignored.
    [[nodiscard]] static Client fromJson(const nlohmann::ordered_json& json);

    bool operator==(const Client&) const = default;
};

} // namespace dormelo
