// The connection to the practice software (GDT), stored as JSON under "gdtSettings". Without an
// exchange folder and both file-name abbreviations the connection is off and the tool works alone.
#pragma once

#include "data_providers/local_storage.h"
#include "data_providers/storage_keys.h"
#include "gdt/charset.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace dormelo {

struct GdtSettings {
    QString exchangeFolder = {};
    QString toolId = {};           // GDT-ID of this tool (up to 8 characters)
    QString pvsId = {};            // GDT-ID of the practice software
    QString toolAbbreviation = {}; // up to 4 characters; the file names are made of the two
    QString pvsAbbreviation = {};
    // Where handed-over spreadsheets are saved; empty: the default export folder. Its path counts
    // towards the 60 bytes the result gives the file's path.
    QString spreadsheetFolder = {};
    // The set of a result when the request named none; 437, as such a request was read.
    gdt::Charset resultCharset = gdt::Charset::cp437;

    bool operator==(const GdtSettings&) const = default;

    [[nodiscard]] bool active() const;
    // The request the practice software writes: tool's abbreviation, then its own.
    [[nodiscard]] QString requestFileName() const;
    // The result this tool writes: the other way round.
    [[nodiscard]] QString resultFileName() const;
    // Why the values cannot be stored (German, for the dialog), or nothing. Empty values are fine.
    [[nodiscard]] std::optional<QString> problem() const;

    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // TypeError when a member has the wrong type or the set is not 2 or 3.
    [[nodiscard]] static GdtSettings fromJson(const nlohmann::ordered_json& json);
};

class GdtSettingsRepository {
public:
    static constexpr const char* storageKey = storage_keys::gdtSettings;

    explicit GdtSettingsRepository(LocalStorage& storage);

    // The stored record, or the default one (off). FormatException when the text is not JSON.
    QCoro::Task<GdtSettings> get();
    QCoro::Task<void> save(GdtSettings settings);

private:
    LocalStorage& m_storage;
};

} // namespace dormelo
