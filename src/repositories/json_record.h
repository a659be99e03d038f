// A record that LocalStorage keeps as one JSON text (the settings, the connection to the practice
// software): reading it back with the same treatment of a text that is no JSON, and writing it.
#pragma once

#include "data_providers/local_storage.h"

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>
#include <optional>

namespace dormelo {

// The stored JSON under key; none while nothing is stored. A text that is no JSON is a
// FormatException that begins with notJson ("settings record is not JSON").
QCoro::Task<std::optional<nlohmann::ordered_json>> readJsonRecord(LocalStorage& storage, const char* key,
                                                                  const char* notJson);
// Stores json under key; completes once the store has been written, false when that failed.
QCoro::Task<bool> writeJsonRecord(LocalStorage& storage, const char* key, const nlohmann::ordered_json& json);

} // namespace dormelo
