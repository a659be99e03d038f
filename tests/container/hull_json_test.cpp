#include "container/errors.h"
#include "container/hull_json.h"

#include <gtest/gtest.h>

namespace dormelo {
namespace {

// Long strings are cut out before parsing and put back after; the result must be exactly what the
// JSON parser makes of the whole text.
TEST(HullJson, ParsesExactlyAsTheJsonParserDoes) {
    const std::string l(300, 'x');
    const std::string texts[] = {
        R"({"data":")" + l + R"("})",
        R"({"a":")" + l + R"(","b":[")" + l + R"(y",{"c":")" + l + R"(z"}],"d":"short"})",
        R"({")" + l + R"(" : ")" + l + R"(w"})",        // a long key stays
        R"({"data":")" + l + R"(\"quoted\"\\\n"})",     // escapes: parsed, not cut
        R"({"data":")" + l + R"(\\"})",                 // escaped backslash before the end
        R"({"data":")" + l + R"(\u00e4\u0000"})",       // a real NUL escape
        R"({"data":")" + l + "\xC3\xA4" + R"("})",      // UTF-8 content
        R"({"a":")" + l + R"(1","a":")" + l + R"(2"})", // the last of a member counts
        "\t[ \"" + l + "\" ,\n\"" + l + "\" ]\r\n",
        R"("")",
    };
    for (const auto& text : texts) {
        EXPECT_EQ(parseHullJson(std::string_view(text)), nlohmann::ordered_json::parse(text)) << text;
        EXPECT_EQ(parseHullJson(std::string(text)), nlohmann::ordered_json::parse(text)) << text;
    }
}

TEST(HullJson, RejectsWhatTheJsonParserRejects) {
    const std::string l(300, 'x');
    const std::string texts[] = {
        R"({"data":")" + l,                    // unterminated
        R"({"data":")" + l + "\x01" + R"("})", // raw control character
        R"({"data":")" + l + R"(" "x":1})",    // missing comma
        R"({"data":")" + l + R"("} trailing)",
        R"({"data":")" + l + R"(\q"})",        // unknown escape
        R"({"data":")" + l + "\xA3" + R"("})", // malformed UTF-8
        "",
    };
    for (const auto& text : texts) {
        EXPECT_THROW((void)parseHullJson(std::string_view(text)), NoctaDecodingException) << text;
    }
}

} // namespace
} // namespace dormelo
