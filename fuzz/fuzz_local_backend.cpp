// The local backend's request handling, in-process and without a socket: the input is one raw
// HTTP request, handed to the server's own request processing and routes over an in-memory
// database. "@TOKEN@", "@ID@", "@SPONSOR@" and "@FILE@" in the input stand for a valid sign-in
// token and record id of a seeded account and for its sponsor's id and image, so that the fuzzer
// reaches the routes behind sign-in as well.
#include "crypto.h"
#include "png_image.h"
#include "server.h"
#include "store.h"

#include <cstdlib>
#include <filesystem>
#include <httplib.h>
#include <unistd.h>

namespace dormelo::backend {
namespace {

// One request in, the answer out; reads end at the end of the input.
class MemoryStream final : public httplib::Stream {
public:
    explicit MemoryStream(std::string_view input)
        : m_input(input) {}

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        const std::size_t count = std::min(size, m_input.size() - m_position);
        std::copy_n(m_input.data() + m_position, count, ptr);
        m_position += count;
        return static_cast<ssize_t>(count);
    }
    ssize_t write(const char* ptr, size_t size) override {
        m_output.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 40000;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 8090;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

    [[nodiscard]] const std::string& output() const { return m_output; }

private:
    std::string_view m_input;
    std::size_t m_position = 0;
    std::string m_output;
};

// httplib's request processing is protected; this opens it to one stream at a time.
class InProcessHttp final : public httplib::Server {
public:
    std::string handle(std::string_view request) {
        MemoryStream stream(request);
        bool closed = false;
        static_cast<void>(process_request(stream, true, closed, nullptr));
        return stream.output();
    }
};

struct Fixture {
    std::filesystem::path outbox =
        std::filesystem::temp_directory_path() / ("dormelo-fuzz-outbox-" + std::to_string(::getpid()));
    Store store{":memory:"};
    InProcessHttp* http = nullptr;
    std::unique_ptr<Server> server;
    std::map<std::string, std::string> placeholders;

    Fixture() {
        auto owned = std::make_unique<InProcessHttp>();
        http = owned.get();
        server =
            std::make_unique<Server>(store, ServerOptions{std::chrono::seconds(3600), outbox, std::nullopt},
                                     std::move(owned), "http://127.0.0.1:8090");
        User user = makeUser("arzt@example.org", "geheim-123");
        user.verified = true;
        Sponsor sponsor{randomId(), "Sponsor", "ad_" + randomId(10) + ".png", nowText(), nowText()};
        store.insertSponsor(sponsor, StoredFile{"image/png", makeDemoPng(8, 8)});
        user.sponsoredBy = sponsor.id;
        store.insertUser(user);

        const std::string body = R"({"identity":"arzt@example.org","password":"geheim-123"})";
        const std::string answer = http->handle("POST /api/collections/users/auth-with-password HTTP/1.1\r\n"
                                                "Content-Type: application/json\r\nContent-Length: " +
                                                std::to_string(body.size()) + "\r\n\r\n" + body);
        const auto json = nlohmann::json::parse(answer.substr(answer.find("\r\n\r\n") + 4));
        placeholders = {{"@TOKEN@", json.at("token").get<std::string>()},
                        {"@ID@", user.id},
                        {"@SPONSOR@", sponsor.id},
                        {"@FILE@", sponsor.adImg}};
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(outbox, ignored);
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

} // namespace
} // namespace dormelo::backend

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static_cast<void>(dormelo::backend::fixture());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& fixture = dormelo::backend::fixture();
    std::string request(reinterpret_cast<const char*>(data), size);
    for (const auto& [placeholder, value] : fixture.placeholders) {
        for (std::size_t at = request.find(placeholder); at != std::string::npos;
             at = request.find(placeholder, at + value.size())) {
            request.replace(at, placeholder.size(), value);
        }
    }
    const std::string answer = fixture.http->handle(request);
    // Whatever came in, an answer that went out is a well-formed status line.
    if (!answer.empty() && !answer.starts_with("HTTP/1.1 ")) {
        std::abort();
    }
    return 0;
}
