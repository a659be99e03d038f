// The main of a benchmark program without a window: the arguments go to `run`, a failure ends it
// with one line "<name>: <reason>" and exit code 1.
#pragma once

#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace dormelo::bench {

template <typename Run>
int benchMain(int argc, char** argv, const char* name, Run run) {
    QCoreApplication app(argc, argv);
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", name, failure.what());
        return 1;
    }
}

} // namespace dormelo::bench
