/*
 * Builds the 6310 record that answers a request. writeResult adds the lines in a fixed order to a
 * RecordBuilder, which measures each one, and finish puts the two head lines in front once the
 * total is known. Values from the request are copied as bytes, while the tool's own texts are
 * first encoded in the result's set. Any refusal throws with the field's id, so no partial record
 * is returned.
 */
#include "gdt/result.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace dormelo::gdt {
namespace {

constexpr std::size_t lineOverhead = 9;
// The largest length that three digits can state, which leaves 990 bytes of content.
constexpr std::size_t maxLine = 999;
constexpr std::size_t recordLengthLine = 14; // the 8100 line with its five digits

// Copied from the request byte for byte, in the request's order: the practice software matches a
// result to its patient by these.
constexpr std::array<std::string_view, 6> patientFieldIds = {"3000", "3100", "3101", "3102", "3103", "3110"};

class RecordBuilder {
public:
    explicit RecordBuilder(Charset charset)
        : m_charset(charset) {}

    // Content already in the record's bytes.
    void addBytes(std::string_view id, std::string_view bytes, std::size_t limit = maxLine - lineOverhead) {
        // A break would end the line early. Copied request fields can contain one, as parseFields
        // joins continued lines.
        if (bytes.find_first_of("\r\n") != std::string_view::npos) {
            throw ResultWriteException(std::string(id), WriteRefusal::notRepresentable);
        }
        if (bytes.size() > limit || bytes.size() + lineOverhead > maxLine) {
            throw ResultWriteException(std::string(id), WriteRefusal::tooLong);
        }
        // Three digits and the closing null fit because the line was just held to 999. "Meier" in
        // field 3101 becomes "0143101Meier".
        char length[4];
        std::snprintf(length, sizeof length, "%03zu", bytes.size() + lineOverhead);
        m_lines += length;
        m_lines += id;
        m_lines += bytes;
        m_lines += "\r\n";
    }

    // Encoding comes before the limit is applied, so the limit counts bytes of the set: ä is one
    // byte here, not two.
    void addText(std::string_view id, std::string_view utf8, std::size_t limit) {
        const std::optional<std::string> bytes = encode(utf8, m_charset);
        if (!bytes) {
            throw ResultWriteException(std::string(id), WriteRefusal::notRepresentable);
        }
        addBytes(id, *bytes, limit);
    }

    // 8000 first, 8100 second: the length is the whole record's, its own line included.
    [[nodiscard]] std::string finish(std::string_view recordType) const {
        // The fixed 013 is 9 plus a record type of four characters. With 100 bytes in m_lines the
        // total is 13 + 14 + 100, written as 00127.
        const std::string head = "0138000" + std::string(recordType) + "\r\n";
        char length[6];
        std::snprintf(length, sizeof length, "%05zu", head.size() + recordLengthLine + m_lines.size());
        return head + "0148100" + length + "\r\n" + m_lines;
    }

private:
    Charset m_charset;
    std::string m_lines;
};

std::string twoDigits(int value) {
    char text[12];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// An empty field counts as absent, so the caller's default applies to it.
bool present(const Field* field) {
    return field != nullptr && !field->content.empty();
}

} // namespace

Charset resultCharset(const Request& request, Charset defaultCharset) {
    return request.declaredCharset.value_or(defaultCharset);
}

std::string writeResult(const Request& request, const ResultContent& content) {
    const Charset charset = resultCharset(request, content.defaultCharset);
    RecordBuilder record(charset);

    // Sender and receiver change places: the request's 8316 becomes the result's 8315, and its
    // 8315 the result's 8316. The limit of 8 bytes applies only to the configured ids; with
    // neither value the line is left out.
    if (const Field* sender = request.field("8316"); present(sender)) {
        record.addBytes("8315", sender->content);
    } else if (!content.pvsId.empty()) {
        record.addText("8315", content.pvsId, 8);
    }
    if (const Field* receiver = request.field("8315"); present(receiver)) {
        record.addBytes("8316", receiver->content);
    } else if (!content.toolId.empty()) {
        record.addText("8316", content.toolId, 8);
    }
    record.addBytes("9206", std::to_string(static_cast<int>(charset)));
    record.addBytes("9218", "02.10");

    for (const Field& field : request.fields) {
        const bool patient =
            std::find(patientFieldIds.begin(), patientFieldIds.end(), field.id) != patientFieldIds.end();
        // Comparing addresses keeps only the first field with an id, which is why the loop must
        // run over references, not copies.
        if (patient && request.field(field.id) == &field && !field.content.empty()) {
            record.addBytes(field.id, field.content);
        }
    }

    const Timestamp& at = content.savedAt;
    // Day, month, year without separators: 5 March 2024 is "05032024".
    record.addBytes("6200", twoDigits(at.day) + twoDigits(at.month) + std::to_string(at.year));
    record.addBytes("6201", twoDigits(at.hour) + twoDigits(at.minute) + twoDigits(at.second));
    if (const Field* type = request.field("8402"); present(type)) {
        record.addBytes("8402", type->content);
    } else {
        record.addBytes("8402", "ALLG00");
    }
    if (!content.finding.empty()) {
        record.addText("6220", content.finding, 60);
    }
    // Unlike the finding, these four are written even when empty, as a line of length 009. More
    // than 60 encoded bytes refuses the whole result.
    record.addText("6302", content.archiveId, 60);
    record.addText("6303", content.fileFormat, 60);
    record.addText("6304", content.caption, 60);
    record.addText("6305", content.filePath, 60);
    return record.finish("6310");
}

} // namespace dormelo::gdt
