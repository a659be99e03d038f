// Reading the practice software's request (records 6301 and 6302). Lenient, as real files demand:
// line and record lengths are checked but only noted, bare LF and a missing last line end are
// taken, nothing is trimmed, unknown fields are ignored, and GDT 3.0 is read as a flat list of fields.
#pragma once

#include "core/errors.h"
#include "gdt/charset.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dormelo::gdt {

// One field as it stands in the file: the four-digit id and the content bytes, untouched.
struct Field {
    std::string id;
    std::string content;

    bool operator==(const Field&) const = default;
};

enum class ReadFailure {
    notGdt,         // the file does not start with a GDT record
    notRequest,     // a GDT record, but neither 6301 nor 6302
    noPatientNumber // a request without field 3000: no result could ever be matched to it
};

class RequestReadException : public FormatException {
public:
    RequestReadException(ReadFailure failure, const std::string& message)
        : FormatException(message)
        , m_failure(failure) {}

    [[nodiscard]] ReadFailure failure() const { return m_failure; }

private:
    ReadFailure m_failure;
};

struct Request {
    std::string recordType; // "6301" or "6302"
    // The set field 9206 names; empty when it names none (or a value that is no set).
    std::optional<Charset> declaredCharset;
    // The set the texts were read in: the named one, else code page 437.
    Charset charset = Charset::cp437;
    // The bytes were valid UTF-8 with letters beyond ASCII, although no GDT 2.1 set is UTF-8; the
    // texts were read as UTF-8.
    bool utf8 = false;
    // The fields of the first record, in file order, bytes as they stood.
    std::vector<Field> fields;
    // What did not add up (line lengths, field 8100, stray lines), for the log; never a refusal.
    std::vector<std::string> notes;

    // The first field with that id, or null.
    [[nodiscard]] const Field* field(std::string_view id) const;
    // The first field with that id read as UTF-8 text; empty when absent.
    [[nodiscard]] std::string text(std::string_view id) const;

    [[nodiscard]] std::string patientNumber() const { return text("3000"); }
    [[nodiscard]] std::string surname() const { return text("3101"); }
    [[nodiscard]] std::string firstName() const { return text("3102"); }
    // TTMMJJJJ as sent ("00" stands for an unknown day or month).
    [[nodiscard]] std::string birthDate() const { return text("3103"); }
};

// The first record of the file. RequestReadException when it is no request.
[[nodiscard]] Request readRequest(std::string_view bytes);

} // namespace dormelo::gdt
