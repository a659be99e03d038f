// Valid containers of every kind, each with the spreadsheet it holds.
#pragma once

#include "container/base64.h"
#include "test_keys.h"

#include <string>
#include <vector>

namespace dormelo::test {

// The password of every password container here.
inline constexpr std::string_view password = "01.01.1990";

struct ValidContainer {
    std::string name;
    Bytes file;
    Bytes payload;
    // True for the rows typed asymmetric, false for those that open with password.
    bool publicKey;
};

// Builds the list anew on each call, while the RSA key is shared. The row with messages of 37
// bytes splits 1000 into 27 full ones and a last one of a single byte. In the row with data given
// twice, the first value is valid Base64 too, so a reader that takes it fails on the content and
// not on the syntax.
inline std::vector<ValidContainer> validContainers() {
    const auto& key = key2048().publicKey;
    const Bytes payload = samplePayload(1000); // 1000 = 4 full blocks of 214 and a short one
    // Sealed once here for the hulls written out by hand, whose null type, extra keys or repeated
    // key are spelled literally.
    const Bytes sealed = sealPasswordPayload(payload, password);
    return {
        {"password, type symmetric", writePasswordContainer(payload, password), payload, false},
        {"password, type absent", writePasswordContainer(payload, password, std::nullopt), payload, false},
        {"password, type null",
         writeHullJson(R"({"version":"3","data":")" + encodeBase64(sealed) + R"(","encryptionType":null})"),
         payload, false},
        {"password, empty version and extra keys",
         writeHullJson(R"({"extra":[1,{"a":null}],"data":")" + encodeBase64(sealed) + R"(","version":""})"),
         payload, false},
        {"password, data given twice, the last counts",
         writeHullJson(R"({"version":"3","data":")" + std::string(5000, 'A') + R"(","data":")" +
                       encodeBase64(sealed) + "\"}"),
         payload, false},
        {"password, empty spreadsheet", writePasswordContainer({}, password), {}, false},
        {"public key, full blocks", writePublicKeyContainer(payload, key), payload, true},
        {"public key, short messages", writeContainer(encryptRsaOaepBlocks(payload, key, 37), "asymmetric"),
         payload, true},
        {"public key, empty data", writeContainer({}, "asymmetric"), {}, true},
    };
}

} // namespace dormelo::test
