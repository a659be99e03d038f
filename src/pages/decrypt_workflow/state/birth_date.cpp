/*
 * Brings a typed date into the one spelling used as a password: it matches the trimmed text
 * against two patterns, checks the calendar, then writes the date out with padding.
 */
#include "pages/decrypt_workflow/state/birth_date.h"

#include <QDate>
#include <QRegularExpression>

namespace dormelo {

std::optional<QString> normalisedBirthDate(const QString& text) {
    // [0-9], not \d: digits of other scripts would pass \d and then make another password.
    static const QRegularExpression dotted(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})")));
    static const QRegularExpression compact(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{2})([0-9]{2})([0-9]{4})")));
    const QString trimmed = text.trimmed();
    QRegularExpressionMatch match = dotted.match(trimmed);
    if (!match.hasMatch()) {
        match = compact.match(trimmed);
    }
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const int day = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int year = match.captured(3).toInt();
    // The patterns pass 31.02.1990; QDate refuses it, and year 0000 as well.
    if (!QDate(year, month, day).isValid()) {
        return std::nullopt;
    }
    const QChar zero(QLatin1Char('0'));
    // Padding makes the spellings meet: 1.2.1990 and 01021990 both end as 01.02.1990.
    return QStringLiteral("%1.%2.%3").arg(day, 2, 10, zero).arg(month, 2, 10, zero).arg(year, 4, 10, zero);
}

} // namespace dormelo
