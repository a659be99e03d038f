// The Api's reading of an answer: the first two input bytes are the status code (big-endian), the
// rest is the body. Every answer is read or refused with the failure the Api names for it.
#include "data_providers/api.h"
#include "data_providers/api_answer.h"
#include "fuzz_qt.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dormelo::fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dormelo;
    using namespace dormelo::api_answer;
    if (size < 2) {
        return 0;
    }
    const int status = data[0] << 8 | data[1];
    const QByteArray body(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    std::optional<nlohmann::ordered_json> value;
    try {
        value = readAnswer(status, body, QUrl(QStringLiteral("http://127.0.0.1:8090/api/health")));
    } catch (const BackendException& failure) {
        if (status < 400 || failure.statusCode() != status || !failure.body().is_object()) {
            std::abort();
        }
        return 0;
    }
    if (status >= 400) {
        std::abort();
    }
    // What login, refresh, account and advertisement reading do with a successful answer.
    try {
        const SignIn signIn = readSignIn(value);
        static_cast<void>(Api::isTokenValid(signIn.token, 0.0));
        if (signIn.record) {
            static_cast<void>(accountData(*signIn.record, textMember(*signIn.record, "id")));
        }
    } catch (const TypeError&) {
    }
    try {
        const nlohmann::ordered_json object = objectOf(value);
        static_cast<void>(optionalTextMember(object, "sponsored_by"));
        static_cast<void>(optionalTextMember(object, "ad_img"));
    } catch (const TypeError&) {
    }
    return 0;
}
