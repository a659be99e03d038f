/*
 * Turns one stored text into JSON and back, leaving the meaning of the members to the callers.
 */
#include "repositories/json_record.h"

#include "core/errors.h"

#include <string>

namespace dormelo {

// The storage and both character pointers are not copied, so they must outlive the awaited task.
QCoro::Task<std::optional<nlohmann::ordered_json>> readJsonRecord(LocalStorage& storage, const char* key,
                                                                  const char* notJson) {
    const std::optional<QString> text = co_await storage.get(QString::fromLatin1(key));
    // An empty stored text is not this case: it goes to the parser and fails there.
    if (!text) {
        co_return std::nullopt;
    }
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(text->toStdString());
    } catch (const nlohmann::json::exception& e) {
        // A syntax error, or a number beyond the range of double (out_of_range).
        throw FormatException(std::string(notJson) + ": " + e.what());
    }
    co_return json;
}

// No coroutine itself: json is turned into text before the call returns, so the caller's object
// need not outlive the task.
QCoro::Task<bool> writeJsonRecord(LocalStorage& storage, const char* key,
                                  const nlohmann::ordered_json& json) {
    return storage.set(QString::fromLatin1(key), QString::fromStdString(json.dump()));
}

} // namespace dormelo
