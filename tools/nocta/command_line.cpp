/*
 * Sorts the arguments of one subcommand into option values, flags and plain arguments in a single
 * pass from left to right, using the caller's lists of known names. The first mistake ends the
 * pass with a Failure, so a returned CommandLine holds known options only, each given once.
 */
#include "command_line.h"

#include "failure.h"

#include <algorithm>

namespace nocta {

// The pointer refers into the map and is valid only while this CommandLine and its entry exist.
const std::string* CommandLine::value(std::string_view option) const {
    const auto it = values.find(option);
    return it == values.end() ? nullptr : &it->second;
}

CommandLine parseCommandLine(const std::vector<std::string>& args,
                             const std::vector<std::string_view>& valueOptions,
                             const std::vector<std::string_view>& flagOptions) {
    const auto known = [](const std::vector<std::string_view>& list, std::string_view name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-') {
            line.arguments.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Parsing goes on, so a later mistake still throws even though help was requested.
        if (arg == "-h" || arg == "--help") {
            line.help = true;
            continue;
        }
        // Only the first '=' separates: "--out=a=b" gives the name "--out" and the value "a=b".
        // Without one, substr() receives npos and returns the whole argument.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        // A flag written with '=' does not match here and ends as unknown below, unless it is also
        // a value option.
        if (known(flagOptions, name) && equals == std::string::npos) {
            if (!line.flags.insert(name).second) {
                throw Failure(exitBadUsage, name + " ist mehrfach angegeben.");
            }
            continue;
        }
        if (!known(valueOptions, name)) {
            throw Failure(exitBadUsage, "Unbekannte Angabe " + name + ".");
        }
        std::string value;
        if (equals != std::string::npos) {
            // "--out=" yields an empty value, which counts as given.
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, even with a leading '-';
            // advancing i keeps it from being parsed again.
            value = args[++i];
        } else {
            throw Failure(exitBadUsage, name + " braucht einen Wert.");
        }
        if (!line.values.emplace(name, std::move(value)).second) {
            throw Failure(exitBadUsage, name + " ist mehrfach angegeben.");
        }
    }
    return line;
}

} // namespace nocta
