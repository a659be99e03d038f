// Whether a file is readable by its owner alone, as the system keeps it: mode 0600 where files have
// modes, on Windows a protected access list whose one entry grants the current user.
#pragma once

#include <QString>

namespace dormelo::test {

[[nodiscard]] bool readableByOwnerOnly(const QString& path);

} // namespace dormelo::test
