// dormelo-local-backend: a local stand-in for the PocketBase server behind the Dormelo Decoder Tool.
//
//   dormelo-local-backend [serve] [--db FILE|:memory:] [--port N] [--outbox DIR] [--token-ttl SECONDS]
//                                 [--tls CERT KEY] [--until-stdin-closes] [--log-requests]
//   dormelo-local-backend seed-demo|verify EMAIL|sponsor EMAIL IMAGE|create-user EMAIL [--verified]
//                                 [--public-key KEY]   (operate on --db; create-user reads the password
//                                                       from the first line of stdin)
#include "crypto.h"
#include "png_image.h"
#include "server.h"
#include "store.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace dormelo::backend;

// Every option is accepted with every command, but only some commands read it: verified and
// publicKey matter to create-user, while port, outbox, tokenTtl, tls and the two serving flags
// matter to serve. The initial values here are the defaults for whatever parse() does not meet.
struct Options {
    std::string command = "serve";
    std::vector<std::string> arguments;
    std::string db = "local-backend.sqlite";
    int port = 8090;
    std::string outbox = "local-backend-outbox";
    // In seconds: 604800 = 7 × 24 × 3600, seven days.
    long long tokenTtl = 604800;
    std::optional<std::pair<std::string, std::string>> tls;
    bool untilStdinCloses = false;
    bool verified = false;
    std::string publicKey;
    bool logRequests = false;
};

// A type of its own lets main() answer a wrong command line with exit code 2 and without the
// "error: " prefix. It derives from std::runtime_error, so its catch clause must stand before the
// one for std::exception.
class UsageError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

Options parse(int argc, char** argv) {
    Options options;
    std::vector<std::string> positional;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Takes the next argument as it stands, even one that starts with "--", and advances the
        // loop's own i so that the value is not read again as an option.
        const auto value = [&](const std::string& name) {
            if (i + 1 >= args.size()) {
                throw UsageError(name + " needs a value");
            }
            return args[++i];
        };
        // A missing value is reported by value() itself, outside the try block. Text that is no
        // number or overflows long long makes std::stoll throw, which ends in the same range
        // message as a number outside min to max.
        const auto number = [&](const std::string& name, long long min, long long max) {
            const std::string text = value(name);
            try {
                std::size_t used = 0;
                const long long n = std::stoll(text, &used);
                // std::stoll stops at the first character it cannot use, so the count of used
                // characters has to cover the whole text: "80x" gives 80 with used = 2 of 3 and is
                // refused.
                if (used == text.size() && n >= min && n <= max) {
                    return n;
                }
            } catch (const std::exception&) {
            }
            throw UsageError(name + " must be a number from " + std::to_string(min) + " to " +
                             std::to_string(max));
        };
        // The reference stays on the option itself when value() moves i on, so messages name the
        // option and not its value.
        const std::string& arg = args[i];
        if (arg == "--db") {
            options.db = value(arg);
        } else if (arg == "--port") {
            options.port = static_cast<int>(number(arg, 0, 65535));
        } else if (arg == "--outbox") {
            options.outbox = value(arg);
        } else if (arg == "--token-ttl") {
            // The upper limit is ten years of 365 days, 315360000 seconds. The LL suffix makes the
            // whole product long long.
            options.tokenTtl = number(arg, 1, 10LL * 365 * 24 * 3600);
        } else if (arg == "--tls") {
            // The certificate is taken first and the key second, following the order on the
            // command line. If either is absent, the message is that --tls needs a value.
            const std::string cert = value(arg);
            options.tls = std::pair{cert, value(arg)};
        } else if (arg == "--log-requests") {
            options.logRequests = true;
        } else if (arg == "--until-stdin-closes") {
            options.untilStdinCloses = true;
        } else if (arg == "--verified") {
            options.verified = true;
        } else if (arg == "--public-key") {
            options.publicKey = value(arg);
        } else if (arg.starts_with("--")) {
            throw UsageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    // Without a positional argument the command stays "serve" and the argument list stays empty.
    if (!positional.empty()) {
        options.command = positional.front();
        options.arguments.assign(positional.begin() + 1, positional.end());
    }
    return options;
}

void expectArguments(const Options& options, std::size_t count, const std::string& usage) {
    if (options.arguments.size() != count) {
        throw UsageError("usage: dormelo-local-backend " + usage);
    }
}

// Returns a copy, so changes to it reach the database only through store.updateUser().
User requireUser(Store& store, const std::string& email) {
    auto user = store.userByEmail(email);
    if (!user) {
        throw std::runtime_error("no user with the e-mail address " + email);
    }
    return *user;
}

// A stored file name as the server makes it: snake_case stem, "_", 10 random characters, extension.
std::string storedName(const std::string& original, const std::string& extension) {
    // Without a dot find_last_of() returns npos and the whole name is the stem. For ".png" the
    // stem is empty, which ends in the fallback "file" below.
    std::string stem = original.substr(0, original.find_last_of('.'));
    std::string name;
    // Each run of other characters becomes one underscore, and none is put at the start. "Demo Ad
    // (2)" becomes "demo_ad_2_", and the loop after this one trims it to "demo_ad_2".
    for (const char c : stem) {
        // std::isalnum and std::tolower are undefined for negative values, which a plain char may
        // hold for bytes above 127.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            name.push_back(static_cast<char>(std::tolower(u)));
        } else if (!name.empty() && name.back() != '_') {
            name.push_back('_');
        }
    }
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    if (name.empty()) {
        name = "file";
    }
    // Only the stem is cut to 100 characters, so the random part and the extension survive however
    // long the original name is.
    return name.substr(0, 100) + "_" + randomId(10) + extension;
}

// Stores the image as a new sponsor and points the user at it, replacing an earlier link. The user
// must already be in the store, since the link is written with updateUser(). An image of another
// type throws before anything is written.
std::string linkSponsor(Store& store, User user, const std::string& sponsorName, const std::string& fileName,
                        std::vector<unsigned char> image) {
    std::string mime;
    std::string extension;
    static constexpr unsigned char pngMagic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The type comes from the leading bytes and not from the file name, so a PNG named ad.jpg is
    // stored with the extension .png. The size is tested first because std::equal would otherwise
    // read past the end of a short file.
    if (image.size() >= 8 && std::equal(std::begin(pngMagic), std::end(pngMagic), image.begin())) {
        mime = "image/png";
        extension = ".png";
    } else if (image.size() >= 3 && image[0] == 0xFF && image[1] == 0xD8 && image[2] == 0xFF) {
        mime = "image/jpeg";
        extension = ".jpg";
    } else {
        throw std::runtime_error("the advertisement image must be a PNG or JPEG file");
    }
    Sponsor sponsor{randomId(), sponsorName, storedName(fileName, extension), nowText(), {}};
    sponsor.updated = sponsor.created;
    // The sponsor is inserted before the user record refers to its id.
    store.insertSponsor(sponsor, StoredFile{mime, std::move(image)});
    user.sponsoredBy = sponsor.id;
    user.updated = nowText();
    store.updateUser(user);
    return sponsor.id;
}

int serve(Store& store, const Options& options) {
    Server server(store, ServerOptions{std::chrono::seconds(options.tokenTtl), options.outbox, options.tls,
                                       options.logRequests});
    // The port is not needed here, as baseUrl() contains the one actually bound, also for --port
    // 0.
    static_cast<void>(server.bind(options.port));
    // Printed only once the port is bound, so a parent process can wait for this line and take the
    // address from it. std::endl flushes, which matters when stdout is a pipe.
    std::cout << "listening on " << server.baseUrl() << std::endl;
    // The stop request of a parent that cannot signal: on Windows a console program gets no
    // terminate message. The reader stays blocked in read() when the server ends otherwise, so it
    // touches the server only under the lock, and only until run() has returned.
    static std::mutex running;
    // The detached reader may outlive this function, so the mutex and the flag are static and not
    // locals.
    static bool finished = false;
    if (options.untilStdinCloses) {
        std::thread([&server] {
            // The maximum stands for no limit: whatever arrives is discarded, and only the end of
            // stdin lets the thread go on.
            std::cin.ignore(std::numeric_limits<std::streamsize>::max());
            // Repeated: a stop before the listen loop has begun does nothing.
            for (;;) {
                {
                    const std::lock_guard lock(running);
                    if (finished) {
                        return;
                    }
                    server.stop();
                }
                // Sleeps after the lock is released, so that serve() can get in and set finished
                // between two attempts.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }).detach();
    }
    const bool served = server.run();
    // Waits for a stop() in progress. The server is declared earlier and so destroyed later than
    // this lock, which means the reader either finds it alive or finds finished set.
    const std::lock_guard lock(running);
    finished = true;
    return served ? 0 : 1;
}

int run(const Options& options) {
    // Checked before the store is opened, so a mistyped command does not touch the database.
    if (options.command != "serve" && options.command != "seed-demo" && options.command != "verify" &&
        options.command != "sponsor" && options.command != "create-user") {
        throw UsageError("unknown command " + options.command);
    }
    Store store(options.db);
    if (options.command == "serve") {
        expectArguments(options, 0, "serve [options]");
        return serve(store, options);
    }
    // Held to the end of the one-shot commands. serve has returned above without it, because its
    // request handlers lock the same mutex themselves and would wait forever.
    const std::lock_guard lock(store.mutex());
    if (options.command == "verify") {
        expectArguments(options, 1, "verify EMAIL");
        User user = requireUser(store, options.arguments[0]);
        user.verified = true;
        user.updated = nowText();
        store.updateUser(user);
        std::cout << "verified " << user.email << std::endl;
    } else if (options.command == "sponsor") {
        expectArguments(options, 2, "sponsor EMAIL IMAGE");
        const User user = requireUser(store, options.arguments[0]);
        // Text mode on Windows would turn "\r\n" into "\n" and so damage the image, starting with
        // the PNG signature, which contains that pair.
        std::ifstream file(options.arguments[1], std::ios::binary);
        if (!file) {
            throw std::runtime_error("cannot read " + options.arguments[1]);
        }
        std::vector<unsigned char> image{std::istreambuf_iterator<char>(file), {}};
        const std::string fileName = std::filesystem::path(options.arguments[1]).filename().string();
        std::cout << "sponsor " << linkSponsor(store, user, fileName, fileName, std::move(image))
                  << " linked to " << user.email << std::endl;
    } else if (options.command == "create-user") {
        expectArguments(options, 1, "create-user EMAIL [--verified] [--public-key KEY] < password");
        std::string password;
        std::getline(std::cin, password);
        // The length is counted in bytes. Empty stdin leaves the password empty, so it is refused
        // here too.
        if (password.size() < 8) {
            throw std::runtime_error("the password (first line of stdin) needs at least 8 characters");
        }
        if (store.userByEmail(options.arguments[0])) {
            throw std::runtime_error("the e-mail address is already in use");
        }
        User user = makeUser(options.arguments[0], password);
        user.verified = options.verified;
        user.publicKey = options.publicKey;
        store.insertUser(user);
        std::cout << user.id << std::endl;
    } else {
        expectArguments(options, 0, "seed-demo");
        const std::string email = "demo@dormelo.local";
        const std::string password = "dormelo-demo";
        // An existing demo account is left as it is, so the command can be repeated.
        if (!store.userByEmail(email)) {
            User user = makeUser(email, password);
            user.verified = true;
            user.name = "Dr. Erika Demo";
            user.address = "Musterstraße 1, 12345 Musterstadt";
            user.jobTitle = "Arzt*in";
            user.tosAgreedAt = nowText();
            user.processingContractAgreedAt = user.tosAgreedAt;
            store.insertUser(user);
            // Has to follow insertUser(), since linkSponsor() updates the stored user.
            linkSponsor(store, user, "Demo Sponsor", "demo_ad.png", makeDemoPng(400, 160));
        }
        // Demo credentials only: printing them is the point of this command.
        std::cout << "demo account: " << email << " / " << password << std::endl;
    }
    return 0;
}

} // namespace

// Exit codes: 0 for success, 2 for a wrong command line, 1 for other failures, including a server
// whose run() returned false. Error messages go to stderr and leave stdout to the results.
int main(int argc, char** argv) {
    try {
        return run(parse(argc, argv));
    } catch (const UsageError& e) {
        std::cerr << e.what() << std::endl;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << std::endl;
        return 1;
    }
}
