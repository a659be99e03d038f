/*
 * Turns the file's bytes into a Request in stages: splitLines cuts physical lines, parseFields
 * joins them into fields, and readRequest keeps the first record and judges it. The order in
 * readRequest matters, because field() searches request.fields and text() depends on charset and
 * utf8, so each must be filled before it is used. Wrong lengths and unknown sets end up as notes;
 * only a missing GDT start, a wrong record type or an empty patient number throws.
 */
#include "gdt/request.h"

#include <algorithm>
#include <charconv>

namespace dormelo::gdt {
namespace {

constexpr std::size_t lineOverhead = 9; // three length digits, four id digits, CR LF

struct PhysicalLine {
    std::string_view text;       // without its line end
    std::string_view terminator; // "\r\n", "\n" or nothing (the file's last line)
};

// The lines are views into bytes, which must outlive them. "ab\r\n" gives the text "ab" and a
// two-byte terminator; a CR without LF stays in the text, and a final LF adds no empty line.
std::vector<PhysicalLine> splitLines(std::string_view bytes) {
    std::vector<PhysicalLine> lines;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        if (lf == std::string_view::npos) {
            lines.push_back({bytes, {}});
            break;
        }
        const bool cr = lf > 0 && bytes[lf - 1] == '\r';
        lines.push_back({bytes.substr(0, cr ? lf - 1 : lf), bytes.substr(cr ? lf - 1 : lf, cr ? 2 : 1)});
        bytes.remove_prefix(lf + 1);
    }
    return lines;
}

std::optional<std::size_t> digits(std::string_view text) {
    std::size_t value = 0;
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // A number too large for size_t leaves value at 0. For field 8100 that cannot equal the bytes
    // counted, so it is noted as a mismatch.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

struct ParsedField {
    Field field;
    std::size_t declaredLength = 0;
    std::string_view terminator; // of its last physical line
};

// The fields of the file. A physical line that does not start with seven digits continues the field
// before it when that field's declared length covers it (a line break inside a content); otherwise
// it is left out and noted.
std::vector<ParsedField> parseFields(std::string_view bytes, std::vector<std::string>& notes) {
    std::vector<ParsedField> fields;
    for (const PhysicalLine& line : splitLines(bytes)) {
        // The size test comes first because substr throws when its start lies beyond the end of a
        // short line.
        const std::optional<std::size_t> length =
            line.text.size() >= 7 ? digits(line.text.substr(0, 3)) : std::nullopt;
        if (length && digits(line.text.substr(3, 4))) {
            fields.push_back({{std::string(line.text.substr(3, 4)), std::string(line.text.substr(7))},
                              *length,
                              line.terminator});
            continue;
        }
        if (fields.empty()) {
            throw RequestReadException(ReadFailure::notGdt, "the file does not start with a GDT line");
        }
        ParsedField& previous = fields.back();
        // Example: a field declares 20 and holds "Meier", so 20 > 5 + 9 and the next line "Haus"
        // belongs to it. With CR LF the content grows to 11 bytes, 11 + 9 = 20, and a further line
        // is no longer taken.
        if (previous.declaredLength > previous.field.content.size() + lineOverhead) {
            // The break that ended the previous physical line belongs to the content.
            previous.field.content += previous.terminator;
            previous.field.content += line.text;
            // Kept so that a third physical line can be joined with the right break.
            previous.terminator = line.terminator;
        } else if (!line.text.empty()) {
            notes.push_back("stray line after field " + previous.field.id + " left out");
        }
    }
    return fields;
}

// Only the exact one-digit content counts; "02" or "2 " names no set.
std::optional<Charset> charsetOf(const Field* field) {
    if (field == nullptr) {
        return std::nullopt;
    }
    if (field->content == "1") {
        return Charset::din66003;
    }
    if (field->content == "2") {
        return Charset::cp437;
    }
    if (field->content == "3") {
        return Charset::iso8859_1;
    }
    return std::nullopt;
}

} // namespace

// The pointer leads into fields and is valid only while that vector is unchanged.
const Field* Request::field(std::string_view id) const {
    const auto found =
        std::find_if(fields.begin(), fields.end(), [id](const Field& f) { return f.id == id; });
    return found == fields.end() ? nullptr : &*found;
}

std::string Request::text(std::string_view id) const {
    const Field* found = field(id);
    if (found == nullptr) {
        return {};
    }
    // utf8 outranks charset, even one that the request declared.
    return utf8 ? found->content : decode(found->content, charset);
}

Request readRequest(std::string_view bytes) {
    Request request;
    // A byte order mark is no GDT, but some writers put one before UTF-8 text.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        // Left in place, the mark would keep the first line from starting with digits, and
        // parseFields would refuse the file.
        bytes.remove_prefix(3);
        request.notes.emplace_back("byte order mark left out");
    }
    std::vector<ParsedField> parsed = parseFields(bytes, request.notes);
    // An empty file gets here with no fields. Ruling that out also makes begin() + 1 valid in the
    // search below.
    if (parsed.empty() || parsed.front().field.id != "8000") {
        throw RequestReadException(ReadFailure::notGdt, "the file does not start with field 8000");
    }
    // The first record: up to the next 8000.
    const auto end = std::find_if(parsed.begin() + 1, parsed.end(),
                                  [](const ParsedField& p) { return p.field.id == "8000"; });
    if (end != parsed.end()) {
        request.notes.emplace_back("records after the first left out");
    }
    std::size_t recordBytes = 0;
    for (auto it = parsed.begin(); it != end; ++it) {
        // Counts two bytes for the line end whatever the file used, so files with bare LF are
        // measured as if they had CR LF. "0138000" followed by "6301" holds 4 + 9 = 13.
        const std::size_t actual = it->field.content.size() + lineOverhead;
        if (it->declaredLength != actual) {
            request.notes.push_back("field " + it->field.id + " declares " +
                                    std::to_string(it->declaredLength) + " bytes, holds " +
                                    std::to_string(actual));
        }
        recordBytes += actual;
        request.fields.push_back(std::move(it->field));
    }

    request.recordType = request.fields.front().content;
    if (request.recordType != "6301" && request.recordType != "6302") {
        throw RequestReadException(ReadFailure::notRequest,
                                   "record type " + request.recordType + " is no request");
    }
    if (const Field* length = request.field("8100"); length == nullptr) {
        // A content that is not a number gives an empty optional, which is unequal to any count
        // and so is noted too.
        request.notes.emplace_back("no record length (8100)");
    } else if (digits(length->content) != recordBytes) {
        request.notes.push_back("record length " + length->content + " declared, " +
                                std::to_string(recordBytes) + " bytes found");
    }

    request.declaredCharset = charsetOf(request.field("9206"));
    if (request.field("9206") != nullptr && !request.declaredCharset) {
        request.notes.push_back("character set " + request.field("9206")->content + " unknown, read as 437");
    }
    request.charset = request.declaredCharset.value_or(Charset::cp437);
    // All contents are judged together because one flag serves the whole request: a single invalid
    // byte in any field turns UTF-8 reading off for all of them.
    std::string allContent;
    for (const Field& f : request.fields) {
        allContent += f.content;
    }
    request.utf8 = looksLikeUtf8(allContent);
    if (request.utf8) {
        request.notes.emplace_back("texts are UTF-8, read as such");
    }

    // Has to come after charset and utf8 are set, since the number is read through text(). A
    // missing field and an empty one are refused alike.
    if (request.patientNumber().empty()) {
        throw RequestReadException(ReadFailure::noPatientNumber,
                                   "the request names no patient number (3000)");
    }
    return request;
}

} // namespace dormelo::gdt
