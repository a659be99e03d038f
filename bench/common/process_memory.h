// The memory the process holds, as the kernel counts it.
#pragma once

#include <string>

namespace dormelo::bench {

struct ProcessMemory {
    // Resident now, and the highest it has been; negative where the system does not say.
    double residentMiB = -1;
    double peakMiB = -1;
};

[[nodiscard]] ProcessMemory processMemory();

// "<resident> MiB (peak <peak> MiB)", or "unknown".
[[nodiscard]] std::string describe(const ProcessMemory& memory);

} // namespace dormelo::bench
