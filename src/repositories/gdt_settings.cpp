/*
 * Holds the values for the GDT file exchange, checks them and moves them to and from one JSON
 * record. One table of member pointers drives both toJson() and fromJson(), while the result
 * character set is handled apart because it is a number. The loading path checks types only; the
 * rules for lengths, characters and file names sit in problem(), which neither fromJson() nor the
 * repository calls. The repository keeps no copy of its own, so each get() reads the storage
 * again.
 */
#include "repositories/gdt_settings.h"

#include "core/errors.h"
#include "repositories/json_record.h"

#include <QRegularExpression>

namespace dormelo {
namespace {

// The text members and their names in the record, one list so that they cannot drift apart.
struct TextMember {
    const char* name;
    // A pointer to member, so that the loops over the table can read or write this field on
    // whichever settings object they hold.
    QString GdtSettings::*field;
};
const TextMember textMembers[] = {
    {"exchangeFolder", &GdtSettings::exchangeFolder},
    {"toolId", &GdtSettings::toolId},
    {"pvsId", &GdtSettings::pvsId},
    {"toolAbbreviation", &GdtSettings::toolAbbreviation},
    {"pvsAbbreviation", &GdtSettings::pvsAbbreviation},
    {"spreadsheetFolder", &GdtSettings::spreadsheetFolder},
};

} // namespace

// The two ids do not count here: a connection with empty ids is still active.
bool GdtSettings::active() const {
    return !exchangeFolder.isEmpty() && !toolAbbreviation.isEmpty() && !pvsAbbreviation.isEmpty();
}

// With the abbreviations "TOOL" and "PVS" this gives "TOOLPVS.GDT", and resultFileName() gives
// "PVSTOOL.GDT".
QString GdtSettings::requestFileName() const {
    return toolAbbreviation + pvsAbbreviation + QStringLiteral(".GDT");
}

QString GdtSettings::resultFileName() const {
    return pvsAbbreviation + toolAbbreviation + QStringLiteral(".GDT");
}

// Reports the first rule broken, so a later one shows up only once the earlier ones are met. Both
// patterns accept the empty text, which lets a half-filled or switched-off connection pass the
// first two checks.
std::optional<QString> GdtSettings::problem() const {
    // Ids travel in the record: printable ASCII, as every set writes it alike.
    static const QRegularExpression id(QStringLiteral("^[\\x21-\\x7E]{0,8}$"));
    // Abbreviations form file names on every system.
    static const QRegularExpression abbreviation(QStringLiteral("^[A-Za-z0-9_]{0,4}$"));
    if (!id.match(toolId).hasMatch() || !id.match(pvsId).hasMatch()) {
        return QStringLiteral(
            "Eine GDT-ID hat höchstens 8 Zeichen: Buchstaben ohne Umlaute, Ziffern und Satzzeichen, "
            "keine Leerzeichen.");
    }
    if (!abbreviation.match(toolAbbreviation).hasMatch() || !abbreviation.match(pvsAbbreviation).hasMatch()) {
        return QStringLiteral(
            "Ein Kürzel hat höchstens 4 Zeichen: Buchstaben ohne Umlaute, Ziffern oder \"_\".");
    }
    if (!exchangeFolder.isEmpty() && (toolAbbreviation.isEmpty() || pvsAbbreviation.isEmpty())) {
        return QStringLiteral(
            "Mit einem Austauschordner braucht es beide Kürzel: sie bilden die Dateinamen.");
    }
    // Case is ignored because "AB" and "ab" would give "ABab.GDT" and "abAB.GDT", one and the same
    // file where the file system ignores case. Asking active() first keeps two empty abbreviations
    // from counting as equal.
    if (active() && toolAbbreviation.compare(pvsAbbreviation, Qt::CaseInsensitive) == 0) {
        return QStringLiteral(
            "Die beiden Kürzel müssen sich unterscheiden, sonst tragen Anforderung und Ergebnis "
            "denselben Namen.");
    }
    return std::nullopt;
}

// Empty texts are written too, so the record names every member, in the order of the table with
// the character set last.
nlohmann::ordered_json GdtSettings::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const TextMember& member : textMembers) {
        json[member.name] = (this->*member.field).toStdString();
    }
    json["resultCharset"] = static_cast<int>(resultCharset);
    return json;
}

GdtSettings GdtSettings::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) {
        throw TypeError("GDT settings are not an object");
    }
    GdtSettings settings;
    for (const TextMember& member : textMembers) {
        // A member the record lacks keeps its default. One that is present but null is no string
        // and throws.
        if (const auto value = json.find(member.name); value != json.end()) {
            if (!value->is_string()) {
                throw TypeError(std::string("GDT setting ") + member.name + " is not a string");
            }
            settings.*member.field = QString::fromStdString(value->get<std::string>());
        }
    }
    if (const auto member = json.find("resultCharset"); member != json.end()) {
        // The type is tested first, so 2.0 and "2" are refused like 4. Only a number that passed
        // reaches the cast to the enum below.
        if (!member->is_number_integer() || (*member != 2 && *member != 3)) {
            throw TypeError("GDT result character set is neither 2 nor 3");
        }
        settings.resultCharset = static_cast<gdt::Charset>(member->get<int>());
    }
    return settings;
}

GdtSettingsRepository::GdtSettingsRepository(LocalStorage& storage)
    : m_storage(storage) {}

// Without a record the defaults apply, whose empty exchange folder means off. Errors in the text
// or its members reach the caller when it awaits the task.
QCoro::Task<GdtSettings> GdtSettingsRepository::get() {
    const std::optional<nlohmann::ordered_json> json =
        co_await readJsonRecord(m_storage, storageKey, "GDT settings are not JSON");
    if (!json) {
        co_return GdtSettings{};
    }
    co_return GdtSettings::fromJson(*json);
}

// Takes the settings by value, so the coroutine owns them however long the write is suspended.
QCoro::Task<void> GdtSettingsRepository::save(GdtSettings settings) {
    co_await writeJsonRecord(m_storage, storageKey, settings.toJson());
}

} // namespace dormelo
