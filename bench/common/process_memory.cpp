#include "common/process_memory.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace dormelo::bench {

ProcessMemory processMemory() {
    ProcessMemory memory;
    // Linux only; elsewhere the figures stay unknown.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string name;
        double kiB = 0;
        if (!(fields >> name >> kiB)) {
            continue;
        }
        if (name == "VmRSS:") {
            memory.residentMiB = kiB / 1024;
        } else if (name == "VmHWM:") {
            memory.peakMiB = kiB / 1024;
        }
    }
    return memory;
}

std::string describe(const ProcessMemory& memory) {
    if (memory.residentMiB < 0 || memory.peakMiB < 0) {
        return "unknown";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.0f MiB (peak %.0f MiB)", memory.residentMiB, memory.peakMiB);
    return text;
}

} // namespace dormelo::bench
