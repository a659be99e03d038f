// Lets GoogleTest show QString values in failure messages: short ones as they are, long ones as
// their runs of equal characters ("a×2560 b×2440"), which shows where two values were mixed.
#pragma once

#include <QString>
#include <ostream>

inline void PrintTo(const QString& value, std::ostream* out) {
    constexpr qsizetype shown = 60;
    if (value.size() <= shown) {
        *out << '"' << value.toStdString() << '"';
        return;
    }
    for (qsizetype start = 0; start < value.size();) {
        qsizetype end = start + 1;
        while (end < value.size() && value.at(end) == value.at(start)) {
            ++end;
        }
        *out << (start == 0 ? "" : " ") << QString(value.at(start)).toStdString() << "×" << (end - start);
        start = end;
    }
}
