// The patient's birth date that opens a password container, as physicians write it.
#pragma once

#include <QString>
#include <optional>

namespace dormelo {

inline constexpr const char* birthDateFormatMessage = "Bitte geben Sie das Geburtsdatum als TT.MM.JJJJ ein.";

// The container password "TT.MM.JJJJ" of a real date written with dots and day and month of one or
// two digits ("1.2.1990"), or as eight digits ("01021990"), spaces around it allowed; nothing for
// any other text, a two-digit year included.
[[nodiscard]] std::optional<QString> normalisedBirthDate(const QString& text);

} // namespace dormelo
