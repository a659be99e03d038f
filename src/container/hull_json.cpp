#include "container/hull_json.h"

#include "container/errors.h"

#include <cstring>
#include <string>
#include <vector>

namespace dormelo {

namespace {

// Shorter strings are left to the parser; cutting them out would not pay.
constexpr std::size_t longString = 256;

// A cut-out string is replaced by "\u0000<index>". No other string of the text can read the same:
// texts holding the escape "\u0000" anywhere are parsed without cutting.
constexpr std::string_view placeholderEscape = "\\u0000";

struct Cut {
    std::size_t begin; // first byte of the content, after the opening quote
    std::size_t end;   // the closing quote
};

bool hasControlCharacter(std::string_view content) {
    bool found = false;
    for (const char c : content) {
        found |= static_cast<unsigned char>(c) < 0x20;
    }
    return found;
}

bool isFollowedByColon(std::string_view text, std::size_t pos) {
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) {
        ++pos;
    }
    return pos < text.size() && text[pos] == ':';
}

// The closing quote of the string whose content starts at `begin`, or npos. `plain` tells whether
// the content is free of escapes.
std::size_t closingQuote(std::string_view text, std::size_t begin, bool& plain) {
    plain = true;
    std::size_t from = begin;
    while (true) {
        const void* quote = std::memchr(text.data() + from, '"', text.size() - from);
        if (quote == nullptr) {
            return std::string_view::npos;
        }
        const auto quotePos = static_cast<std::size_t>(static_cast<const char*>(quote) - text.data());
        const void* backslash = std::memchr(text.data() + from, '\\', quotePos - from);
        if (backslash == nullptr) {
            return quotePos;
        }
        plain = false;
        auto pos = static_cast<std::size_t>(static_cast<const char*>(backslash) - text.data());
        while (pos < quotePos) {
            pos += text[pos] == '\\' ? 2 : 1;
        }
        if (pos == quotePos) {
            return quotePos;
        }
        from = pos; // the quote was escaped
    }
}

std::vector<Cut> findLongStrings(std::string_view text) {
    std::vector<Cut> cuts;
    if (text.find(placeholderEscape) != std::string_view::npos) {
        return cuts;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Outside strings, every quote opens one, as for the parser.
        const void* quote = std::memchr(text.data() + pos, '"', text.size() - pos);
        if (quote == nullptr) {
            break;
        }
        const auto begin = static_cast<std::size_t>(static_cast<const char*>(quote) - text.data()) + 1;
        bool plain = false;
        const std::size_t end = closingQuote(text, begin, plain);
        if (end == std::string_view::npos) {
            break; // unterminated: the parser reports it
        }
        const std::string_view content = text.substr(begin, end - begin);
        if (plain && content.size() >= longString && !isFollowedByColon(text, end + 1) &&
            !hasControlCharacter(content)) {
            cuts.push_back({begin, end});
        }
        pos = end + 1;
    }
    return cuts;
}

void putBack(nlohmann::ordered_json& root, std::string_view text, const std::vector<Cut>& cuts) {
    // Iterative: a hull may nest deeper than the stack allows.
    std::vector<nlohmann::ordered_json*> pending{&root};
    while (!pending.empty()) {
        nlohmann::ordered_json* value = pending.back();
        pending.pop_back();
        if (value->is_structured()) {
            for (auto& child : *value) {
                pending.push_back(&child);
            }
        } else if (value->is_string()) {
            auto& s = value->get_ref<std::string&>();
            if (!s.empty() && s.front() == '\0') {
                const std::size_t index = std::stoul(s.substr(1));
                const Cut& cut = cuts.at(index);
                s.assign(text.substr(cut.begin, cut.end - cut.begin));
            }
        }
    }
}

} // namespace

nlohmann::ordered_json parseHullJson(std::string_view text) {
    const std::vector<Cut> cuts = findLongStrings(text);
    std::string reduced;
    if (!cuts.empty()) {
        reduced.reserve(text.size() - cuts.size() * longString + cuts.size() * 16);
        std::size_t copied = 0;
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            reduced.append(text.substr(copied, cuts[i].begin - copied));
            reduced.append(placeholderEscape);
            reduced.append(std::to_string(i));
            copied = cuts[i].end;
        }
        reduced.append(text.substr(copied));
    }
    nlohmann::ordered_json value =
        nlohmann::ordered_json::parse(cuts.empty() ? text : std::string_view(reduced), nullptr, false);
    if (value.is_discarded()) {
        throw NoctaDecodingException("hull is not JSON");
    }
    if (!cuts.empty()) {
        putBack(value, text, cuts);
    }
    return value;
}

} // namespace dormelo
