// nocta: key backups, containers as the exporting app writes them, and their decryption, from the
// command line. Exit codes: 0 done, 1 decryption or file access failed, 2 wrong command line.
#include "command_line.h"
#include "container/errors.h"
#include "container/nocta_reader.h"
#include "container/writer/nocta_writer.h"
#include "failure.h"
#include "files.h"
#include "platform/fortuna_random.h"
#include "platform/rsa_key_generator.h"
#include "repositories/key_record.h"

#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>

#ifdef _WIN32
#include <algorithm>
#include <memory>
#include <windows.h>
// CommandLineToArgvW; needs windows.h first.
#include <shellapi.h>
#endif

namespace nocta {
namespace {

using dormelo::Bytes;

// Goes to standard output when help is asked for and to standard error after a wrong command line.
// The options are listed again in run()'s table, so change both together.
constexpr std::string_view usage =
    "Aufruf:\n"
    "  nocta keygen --backup DATEI.noctaKey [--force]\n"
    "      Neues 4096-Bit-Schlüsselpaar als Schlüsselsicherung (nur für den Besitzer lesbar;\n"
    "      eine vorhandene Datei wird nur mit --force ersetzt).\n"
    "  nocta encrypt (--public-key-record DATEI | --key-backup DATEI.noctaKey | --birth-date TT.MM.JJJJ)\n"
    "                EINGABE -o AUSGABE.nocta\n"
    "      Verschlüsselt EINGABE als Container, wie ihn die Dormelo-App exportiert.\n"
    "  nocta decrypt (--key-backup DATEI.noctaKey | --birth-date TT.MM.JJJJ) EINGABE.nocta -o AUSGABE.xlsx\n"
    "      Entschlüsselt einen Container.\n";

// Only a view: `text` must outlive the span.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string textOf(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The one key option of a command, out of `choices`.
std::pair<std::string_view, std::string> keyOption(const CommandLine& line,
                                                   const std::vector<std::string_view>& choices) {
    std::pair<std::string_view, std::string> chosen;
    std::string names;
    // Counts the choices that were given, since both none and several are wrong. `chosen` holds
    // the last match and is returned only when there was exactly one: --key-backup together with
    // --birth-date makes 2 and is refused.
    int given = 0;
    for (const std::string_view choice : choices) {
        names += (names.empty() ? "" : " | ") + std::string(choice);
        if (const std::string* value = line.value(choice)) {
            // The returned name points into the caller's string literal, so it stays valid after
            // `choices` is gone.
            chosen = {choice, *value};
            ++given;
        }
    }
    if (given != 1) {
        throw Failure(exitBadUsage, "Genau eine dieser Angaben ist nötig: " + names + ".");
    }
    return chosen;
}

// The one input file and the output file given with -o.
std::pair<std::string, std::string> inputAndOutput(const CommandLine& line) {
    if (line.arguments.size() != 1) {
        throw Failure(exitBadUsage, "Genau eine Eingabedatei ist nötig.");
    }
    const std::string* output = line.value("-o");
    // An empty name is treated like a missing one, before any file is read.
    if (!output || output->empty()) {
        throw Failure(exitBadUsage, "Die Ausgabedatei fehlt (-o DATEI).");
    }
    return {line.arguments.front(), *output};
}

// The typed birth date is the password; with the build's suffix it must make exactly the 32 bytes
// of an AES-256 key, so only a 10-byte text can ever be opened again.
std::string birthDate(const std::string& typed) {
    // Counts bytes: "01.02.1990" has 2 + 1 + 2 + 1 + 4 = 10. The length is the only thing tested
    // here.
    if (typed.size() != 10) {
        throw Failure(exitBadUsage,
                      "Das Geburtsdatum muss die Form TT.MM.JJJJ haben (10 Zeichen, z. B. 01.02.1990).");
    }
    return typed;
}

dormelo::KeyBackup loadKeyBackup(const std::string& path) {
    // Kept outside the try: Failure is a std::exception too, and the handler below would replace
    // the real cause, such as a missing file, by "no valid backup".
    const Bytes bytes = readFile(path);
    dormelo::KeyBackup backup;
    try {
        backup = dormelo::readFullKeyBackup(textOf(bytes));
    } catch (const std::exception&) {
        throw Failure(exitFailed, "Die Datei " + quoted(path) + " ist keine gültige Schlüsselsicherung.");
    }
    // With halves that do not match, encrypt would produce containers that the private key beside
    // it cannot open. Only the current pair is tested here, not the older keys.
    if (!dormelo::keysBelongTogether(backup.pair.privateKey, backup.pair.publicKey)) {
        throw Failure(exitFailed, "Die beiden Schlüssel in " + quoted(path) +
                                      " gehören nicht zusammen; die Sicherung ist unbrauchbar.");
    }
    return backup;
}

dormelo::RsaPublicKey loadPublicKeyRecord(const std::string& path) {
    std::string text = textOf(readFile(path));
    // A record saved by hand usually ends with a line break.
    const auto blank = text.find_last_not_of(" \t\r\n");
    // For " abc\n" the last visible character is at 3, so everything from 4 on goes, and the next
    // line removes the leading blank. In a text of blanks alone nothing is found, and erasing from
    // 0 empties it.
    text.erase(blank == std::string::npos ? 0 : blank + 1);
    text.erase(0, text.find_first_not_of(" \t\r\n"));
    try {
        const dormelo::RsaKey key = dormelo::decodeKeyRecord(text);
        // A private key record decodes as well but is not accepted. It falls through to the same
        // message as a text that cannot be decoded, which is why the handler below is empty.
        if (const auto* publicKey = std::get_if<dormelo::RsaPublicKey>(&key)) {
            return *publicKey;
        }
    } catch (const std::exception&) {
    }
    throw Failure(exitFailed, "Die Datei " + quoted(path) + " enthält keinen öffentlichen Schlüssel.");
}

// Checks the command line and the target first, then generates the pair and writes it as the last
// step, so a failure on the way leaves no new backup.
int keygen(const CommandLine& line) {
    const std::string* backup = line.value("--backup");
    if (!backup || backup->empty()) {
        throw Failure(exitBadUsage, "Die Datei für die Schlüsselsicherung fehlt (--backup DATEI).");
    }
    if (!line.arguments.empty()) {
        throw Failure(exitBadUsage, "Unerwartete Angabe " + quoted(line.arguments.front()) + ".");
    }
    const bool force = line.has("--force");
    // Checked before the seconds of generation; the write itself refuses a file that appears meanwhile.
    std::error_code error;
    // symlink_status does not follow links: a link whose target is missing still counts as an
    // existing file.
    if (!force && std::filesystem::exists(std::filesystem::symlink_status(pathOf(*backup), error))) {
        throw Failure(exitFailed,
                      "Die Datei " + quoted(*backup) + " existiert bereits; mit --force wird sie ersetzt.");
    }
    const dormelo::RsaKeyPair pair =
        dormelo::RsaKeyGenerator::generate(*dormelo::FortunaRandom::seededFromSystem());
    const std::string text = dormelo::keyBackupText(dormelo::encodeKeyRecord(pair.privateKey),
                                                    dormelo::encodeKeyRecord(pair.publicKey));
    // ownerOnly because the text contains the private key.
    writeFileAtomically(*backup, bytesOf(text), {.ownerOnly = true, .replace = force});
    std::cout << "Neues Schlüsselpaar (4096 Bit) gespeichert in " << quoted(*backup) << ".\n";
    return exitSuccess;
}

// Both helpers run before any file is opened, so a wrong command line ends with exit code 2 and
// has no side effects.
int encrypt(const CommandLine& line) {
    const auto [option, value] = keyOption(line, {"--public-key-record", "--key-backup", "--birth-date"});
    const auto [input, output] = inputAndOutput(line);
    Bytes container;
    if (option == "--birth-date") {
        // Checked before the input is read, as a wrong length is a usage error.
        const std::string password = birthDate(value);
        container = dormelo::writePasswordContainer(readFile(input), password);
    } else {
        // From a backup only the public half is used; its older private keys play no part in
        // encrypting.
        const dormelo::RsaPublicKey key =
            option == "--key-backup" ? loadKeyBackup(value).pair.publicKey : loadPublicKeyRecord(value);
        const Bytes payload = readFile(input);
        try {
            // A key that could be decoded may still be refused here. The message then names the
            // file the key came from.
            container = dormelo::writePublicKeyContainer(payload, key);
        } catch (const dormelo::Error&) {
            throw Failure(exitFailed, "Mit dem öffentlichen Schlüssel aus " + quoted(value) +
                                          " lässt sich nicht verschlüsseln.");
        }
    }
    // Reached only with a complete container, so an earlier failure leaves an existing output file
    // as it was. With the default options such a file is replaced without asking; only keygen has
    // --force.
    writeFileAtomically(output, container);
    std::cout << "Container gespeichert in " << quoted(output) << ".\n";
    return exitSuccess;
}

// Tries one password or a list of private keys, depending on the option given. The kind of
// container must match that option before decryption starts.
int decrypt(const CommandLine& line) {
    const auto [option, value] = keyOption(line, {"--key-backup", "--birth-date"});
    const auto [input, output] = inputAndOutput(line);
    const bool withKey = option == "--key-backup";
    // The current key first, then the older keys the backup holds, newest first.
    std::vector<dormelo::RsaPrivateKey> keys;
    if (withKey) {
        dormelo::KeyBackup backup = loadKeyBackup(value);
        // `backup` is a local copy that is not used again, so the keys are moved out of it. The
        // current key has to be pushed first to keep the order described above.
        keys.push_back(std::move(backup.pair.privateKey));
        std::move(backup.olderPrivateKeys.begin(), backup.olderPrivateKeys.end(), std::back_inserter(keys));
    }
    const std::string_view doubt =
        withKey ? "Falscher Schlüssel oder beschädigte Datei?" : "Geburtsdatum falsch oder Datei beschädigt?";
    Bytes spreadsheet;
    try {
        // Inside the try because reading the container's structure can already fail with
        // NoctaDecodingException. A Failure from readFile is of another type and passes the
        // handler with its own message.
        const dormelo::NoctaReader reader(readFile(input));
        // Catches the wrong kind of option early, so the user gets a precise hint. With
        // --birth-date and a public-key container, true != false holds and the message asks for
        // --key-backup.
        if (reader.isPublicKeyContainer() != withKey) {
            throw Failure(exitFailed, "Fehler beim Entschlüsseln. " + quoted(input) +
                                          (withKey ? " ist mit einem Passwort verschlüsselt: bitte "
                                                     "--birth-date angeben."
                                                   : " ist für einen öffentlichen Schlüssel verschlüsselt: "
                                                     "bitte --key-backup angeben."));
        }
        spreadsheet = withKey ? reader.decryptWithAnyPrivateKey(keys) : reader.decryptWithPassword(value);
    } catch (const dormelo::NoctaDecodingException&) {
        // A wrong key and a damaged file are not told apart here, so the message asks about both.
        throw Failure(exitFailed, "Fehler beim Entschlüsseln. " + std::string(doubt));
    }
    writeFileAtomically(output, spreadsheet);
    std::cout << "Entschlüsseln erfolgreich. Gespeichert in " << quoted(output) << ".\n";
    return exitSuccess;
}

// One row of run()'s table. `run` returns the exit code and reports failure by throwing.
struct Command {
    std::string_view name;
    std::vector<std::string_view> valueOptions;
    std::vector<std::string_view> flagOptions;
    std::function<int(const CommandLine&)> run;
};

// Picks the command by its exact name, parses the rest with that command's own options and runs
// it. Errors leave as exceptions, which main turns into messages and exit codes.
int run(const std::vector<std::string>& args) {
    // A new command needs a row here and its lines in `usage`. An option missing from its row is
    // unknown to the parser, even if the function asks for it.
    const Command commands[] = {
        {"keygen", {"--backup"}, {"--force"}, keygen},
        {"encrypt", {"--public-key-record", "--key-backup", "--birth-date", "-o"}, {}, encrypt},
        {"decrypt", {"--key-backup", "--birth-date", "-o"}, {}, decrypt},
    };
    if (args.empty()) {
        throw Failure(exitBadUsage, "Kein Befehl angegeben.");
    }
    const std::string& name = args.front();
    if (name == "-h" || name == "--help" || name == "help") {
        std::cout << usage;
        return exitSuccess;
    }
    for (const Command& command : commands) {
        if (name == command.name) {
            // Drops the command name: {"keygen", "--backup", "x"} is parsed as {"--backup", "x"}.
            // args is known not to be empty here.
            const CommandLine line =
                parseCommandLine({args.begin() + 1, args.end()}, command.valueOptions, command.flagOptions);
            // Asked before the command runs, so a call for help does not fail on missing options.
            if (line.help) {
                std::cout << usage;
                return exitSuccess;
            }
            return command.run(line);
        }
    }
    throw Failure(exitBadUsage, "Unbekannter Befehl " + quoted(name) + ".");
}

#ifdef _WIN32
// The messages are UTF-8; cmd.exe and PowerShell show them so only while the console's output code
// page is UTF-8. The console keeps its own one afterwards.
class Utf8Console {
public:
    Utf8Console()
        : m_previous(::GetConsoleOutputCP()) {
        // 0 means that the code page could not be read, for example without a console; then
        // nothing is changed and nothing is restored.
        if (m_previous != 0) {
            ::SetConsoleOutputCP(CP_UTF8);
        }
    }
    // A copy would switch the code page back a second time, possibly while output is still to
    // come.
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;
    ~Utf8Console() {
        if (m_previous != 0) {
            // Text still in the buffers must reach the console before the old code page returns,
            // or its umlauts would be shown wrongly.
            std::cout.flush();
            std::cerr.flush();
            ::SetConsoleOutputCP(m_previous);
        }
    }

private:
    UINT m_previous;
};

// The arguments in UTF-8: argv holds them in the ANSI code page, which loses file names with
// characters outside it.
std::vector<std::string> arguments(int, char**) {
    // The parameters stay unused; they are there so that main can call both versions in the same
    // way.
    int count = 0;
    // The words come as a single block that must be released with LocalFree.
    const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> words(
        ::CommandLineToArgvW(::GetCommandLineW(), &count), &::LocalFree);
    std::vector<std::string> result;
    // Starts at 1 to skip the program name. If the split failed, `words` is null and the result
    // stays empty.
    for (int i = 1; words && i < count; ++i) {
        // The first call only measures. The length -1 includes the terminator, so "ä" gives 2 + 1
        // = 3.
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, words.get()[i], -1, nullptr, 0, nullptr, nullptr);
        // At least 1, so that the resize below cannot go under zero; a failed conversion (size 0)
        // becomes an empty argument.
        std::string text(static_cast<std::size_t>(std::max(size, 1)), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, words.get()[i], -1, text.data(), size, nullptr, nullptr);
        // Cuts off the terminator that the conversion wrote.
        text.resize(text.size() - 1);
        result.push_back(std::move(text));
    }
    return result;
}
#else
std::vector<std::string> arguments(int argc, char** argv) {
    // Skips the program name, so the first element is the command, as run() expects.
    return {argv + 1, argv + argc};
}
#endif

} // namespace
} // namespace nocta

int main(int argc, char** argv) {
#ifdef _WIN32
    // Created before the try, so it still exists while the handlers below print their messages.
    const nocta::Utf8Console console;
#endif
    try {
        return nocta::run(nocta::arguments(argc, argv));
    } catch (const nocta::Failure& failure) {
        std::cerr << "nocta: " << failure.what() << '\n';
        // The usage text helps only with a wrong command line; after a failed decryption it would
        // bury the message.
        if (failure.exitCode() == nocta::exitBadUsage) {
            std::cerr << '\n' << nocta::usage;
        }
        return failure.exitCode();
    } catch (const std::exception& defect) {
        // Whatever the commands did not turn into a Failure ends here, with exit code 1 like any
        // other failed job.
        std::cerr << "nocta: Interner Fehler: " << defect.what() << '\n';
        return nocta::exitFailed;
    }
}
