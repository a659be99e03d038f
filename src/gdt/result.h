// Writing the result record 6310 that hands a file to the practice software: GDT 2.1 ("02.10"),
// one record, every length counted in bytes after encoding. Strict where reading is lenient: a field
// that cannot be written within its limits refuses the whole record, before any byte leaves.
#pragma once

#include "core/errors.h"
#include "gdt/charset.h"
#include "gdt/request.h"

#include <string>

namespace dormelo::gdt {

struct Timestamp {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct ResultContent {
    // Used where the request is silent: 8315 when it had no 8316, 8316 when it had no 8315; empty
    // values are left out.
    std::string pvsId;
    std::string toolId;
    // The set of the result when the request named none.
    Charset defaultCharset = Charset::cp437;
    Timestamp savedAt;      // 6200, 6201
    std::string finding;    // 6220, UTF-8
    std::string archiveId;  // 6302
    std::string fileFormat; // 6303
    std::string caption;    // 6304
    std::string filePath;   // 6305, absolute
};

enum class WriteRefusal {
    tooLong,         // beyond the field's limit in bytes
    notRepresentable // a character the set cannot hold (or a line break in a copied field)
};

class ResultWriteException : public Exception {
public:
    ResultWriteException(std::string fieldId, WriteRefusal refusal)
        : Exception("field " + fieldId +
                    (refusal == WriteRefusal::tooLong ? " too long" : " not representable"))
        , m_fieldId(std::move(fieldId))
        , m_refusal(refusal) {}

    [[nodiscard]] const std::string& fieldId() const { return m_fieldId; }
    [[nodiscard]] WriteRefusal refusal() const { return m_refusal; }

private:
    std::string m_fieldId;
    WriteRefusal m_refusal;
};

// The set a result for this request is written in: the request's own, else the default.
[[nodiscard]] Charset resultCharset(const Request& request, Charset defaultCharset);

// The bytes of the 6310 record answering the request. The receiver and sender ids mirror the
// request's, the patient fields 3000 to 3103 and 3110 are copied byte for byte, 8402 is echoed
// (else "ALLG00"). ResultWriteException names the first field that cannot be written.
[[nodiscard]] std::string writeResult(const Request& request, const ResultContent& content);

} // namespace dormelo::gdt
