/*
 * Writes each mail to a file of its own and repeats it on stdout instead of delivering it. The
 * text is built without the lock; the lock then covers the time, the counter, the file and the
 * console output, so parallel sends don't mix.
 */
#include "outbox.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace dormelo::backend {

Outbox::Outbox(std::filesystem::path dir, std::string appUrl)
    : m_dir(std::move(dir))
    , m_appUrl(std::move(appUrl)) {
    // An existing folder is fine; a folder that can't be created makes the constructor throw.
    std::filesystem::create_directories(m_dir);
}

void Outbox::send(const std::string& to, const std::string& kind, const std::string& token) {
    const bool verification = kind == "verification";
    std::ostringstream mail;
    mail << "To: " << to << "\n"
         << "Subject: " << (verification ? "Verify your e-mail address" : "Reset your password") << "\n"
         << "X-Kind: " << kind << "\n"
         << "X-Token: " << token << "\n\n"
         << (verification ? "Click the link below to verify your e-mail address:\n"
                          : "Click the link below to choose a new password:\n")
         << m_appUrl << "/_/#/auth/" << (verification ? "confirm-verification/" : "confirm-password-reset/")
         << token << "\n";

    const std::lock_guard lock(m_mutex);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // Names sort by time, so the newest mail is the last one.
    char name[96];
    // Padding to 20 digits makes text order equal number order. The counter separates mails of the
    // same microsecond and returns to 000000 after 999999.
    std::snprintf(name, sizeof name, "%020lld-%06u-%s.eml", static_cast<long long>(micros),
                  ++m_counter % 1000000, kind.c_str());
    std::ofstream file(m_dir / name, std::ios::binary);
    file << mail.str();
    // Closing flushes the buffer, so a failed write shows in the check that follows.
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write mail to " + (m_dir / name).string());
    }
    std::cout << "--- mail " << name << "\n" << mail.str() << "---" << std::endl;
}

} // namespace dormelo::backend
