// The settings of the build as Qt types.
#pragma once

#include "dormelo/build_settings.h"

#include <QString>
#include <QUrl>
#include <string_view>

namespace dormelo::build {

[[nodiscard]] inline QString text(std::string_view setting) {
    return QString::fromUtf8(setting.data(), qsizetype(setting.size()));
}

[[nodiscard]] inline QUrl url(std::string_view setting) {
    return QUrl(text(setting));
}

} // namespace dormelo::build
