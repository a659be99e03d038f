// The command line of one subcommand: options with a value, flags and plain arguments.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nocta {

struct CommandLine {
    std::map<std::string, std::string, std::less<>> values;
    std::set<std::string, std::less<>> flags;
    std::vector<std::string> arguments;
    bool help = false;

    // The option's value, or nullptr when it was not given.
    [[nodiscard]] const std::string* value(std::string_view option) const;
    [[nodiscard]] bool has(std::string_view flag) const { return flags.contains(flag); }
};

// Reads "--option VALUE", "--option=VALUE", flags and arguments ("--" ends the options).
// Failure(exitBadUsage) on an unknown or repeated option and on an option without its value.
[[nodiscard]] CommandLine parseCommandLine(const std::vector<std::string>& args,
                                           const std::vector<std::string_view>& valueOptions,
                                           const std::vector<std::string_view>& flagOptions);

} // namespace nocta
