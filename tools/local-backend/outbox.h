// E-mails of the stand-in server: one file per mail in the outbox folder, also printed on stdout.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

namespace dormelo::backend {

class Outbox {
public:
    Outbox(std::filesystem::path dir, std::string appUrl);

    // kind is "verification" or "password-reset".
    void send(const std::string& to, const std::string& kind, const std::string& token);

private:
    std::filesystem::path m_dir;
    std::string m_appUrl;
    std::mutex m_mutex;
    unsigned m_counter = 0;
};

} // namespace dormelo::backend
