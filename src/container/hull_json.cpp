#include "container/hull_json.h"

#include "container/errors.h"

#include <cstdint>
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

// Only ASCII from 0x20 up is cut out: the parser refuses control characters and malformed UTF-8 in a
// string, and a cut-out string would escape that check.
bool isPlainAscii(std::string_view content) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::size_t i = 0;
    // Eight bytes at a time: a byte below 0x20 borrows when 0x20 is subtracted from it, a byte from
    // 0x80 up has its high bit set.
    for (; i + 8 <= content.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, content.data() + i, 8);
        if ((((word - 0x20 * ones) | word) & highs) != 0) {
            return false;
        }
    }
    for (; i < content.size(); ++i) {
        const auto byte = static_cast<unsigned char>(content[i]);
        if (byte < 0x20 || byte >= 0x80) {
            return false;
        }
    }
    return true;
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
            isPlainAscii(content)) {
            cuts.push_back({begin, end});
        }
        pos = end + 1;
    }
    return cuts;
}

// The strings that stand for the cut-out ones, by their index.
std::vector<std::string*> placeholders(nlohmann::ordered_json& root, std::size_t count) {
    std::vector<std::string*> found(count, nullptr);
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
                found.at(std::stoul(s.substr(1))) = &s;
            }
        }
    }
    return found;
}

nlohmann::ordered_json parse(std::string_view text, std::string* ownedText) {
    const std::vector<Cut> cuts = findLongStrings(text);
    if (cuts.empty()) {
        nlohmann::ordered_json value = nlohmann::ordered_json::parse(text, nullptr, false);
        if (value.is_discarded()) {
            throw NoctaDecodingException("hull is not JSON");
        }
        return value;
    }
    nlohmann::ordered_json value;
    {
        std::string reduced;
        reduced.reserve(text.size() - cuts.size() * longString + cuts.size() * 16);
        std::size_t copied = 0;
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            reduced.append(text.substr(copied, cuts[i].begin - copied));
            reduced.append(placeholderEscape);
            reduced.append(std::to_string(i));
            copied = cuts[i].end;
        }
        reduced.append(text.substr(copied));
        value = nlohmann::ordered_json::parse(reduced, nullptr, false);
    }
    if (value.is_discarded()) {
        throw NoctaDecodingException("hull is not JSON");
    }
    const std::vector<std::string*> targets = placeholders(value, cuts.size());
    std::size_t largest = 0;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (cuts[i].end - cuts[i].begin > cuts[largest].end - cuts[largest].begin) {
            largest = i;
        }
    }
    // A string may be gone: of a member given twice, the parser keeps the last.
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (targets[i] != nullptr && (i != largest || ownedText == nullptr)) {
            targets[i]->assign(text.substr(cuts[i].begin, cuts[i].end - cuts[i].begin));
        }
    }
    if (ownedText != nullptr && targets[largest] != nullptr) {
        // The text's own buffer becomes the largest string: no second copy of the payload.
        ownedText->erase(cuts[largest].end);
        ownedText->erase(0, cuts[largest].begin);
        *targets[largest] = std::move(*ownedText);
    }
    return value;
}

} // namespace

nlohmann::ordered_json parseHullJson(std::string_view text) {
    return parse(text, nullptr);
}

nlohmann::ordered_json parseHullJson(std::string&& text) {
    std::string owned = std::move(text);
    return parse(owned, &owned);
}

} // namespace dormelo
