/*
 * Pins the JSON form of a Nocta. The written text is compared as a dump, so key order counts, and
 * fromJson is tried on toJson's own output and then on malformed documents.
 */
#include "container/errors.h"
#include "container/nocta.h"

#include <gtest/gtest.h>

namespace dormelo {
namespace {

TEST(Nocta, ToJsonWritesTheThreeKeysInOrderWithNullForNoType) {
    EXPECT_EQ((Nocta{"4", "QQ==", EncryptionType::asymmetric}.toJson().dump()),
              R"({"version":"4","data":"QQ==","encryptionType":"asymmetric"})");
    EXPECT_EQ((Nocta{"", "", std::nullopt}.toJson().dump()),
              R"({"version":"","data":"","encryptionType":null})");
}

TEST(Nocta, FromJsonReadsWhatToJsonWrites) {
    // The empty optional is written as null, so the round trip covers reading null back as well.
    for (const auto type : {std::optional(EncryptionType::symmetric),
                            std::optional(EncryptionType::asymmetric), std::optional<EncryptionType>()}) {
        const Nocta nocta{"3", "Zm9v", type};
        EXPECT_EQ(Nocta::fromJson(nocta.toJson()), nocta);
    }
}

TEST(Nocta, FromJsonRejectsMistypedMembers) {
    // Each text spoils one thing, such as a missing version, a number where text belongs or a type
    // name with a capital letter.
    const char* cases[] = {
        R"([])",
        R"({"data":"QQ=="})",
        R"({"version":3,"data":"QQ=="})",
        R"({"version":"3","data":null})",
        R"({"version":"3","data":"QQ==","encryptionType":"Symmetric"})",
        R"({"version":"3","data":"QQ==","encryptionType":0})",
    };
    for (const char* text : cases) {
        EXPECT_THROW((void)Nocta::fromJson(nlohmann::ordered_json::parse(text)), NoctaDecodingException)
            << text;
    }
}

} // namespace
} // namespace dormelo
