/*
 * Builds request records in memory and checks what readRequest makes of them. request() puts a
 * body of field lines behind a header with a fitting record length, and good is the correct record
 * that many cases bend by cutting or replacing text. GdtReader holds records that must still give
 * the same patient, some of them with a note. GdtReaderRefuses holds those that must throw, with
 * the ReadFailure expected.
 */
#include "gdt/request.h"
#include "gdt_lines.h"

#include <gtest/gtest.h>

namespace dormelo::gdt {
namespace {

using testing::line;

// A request as a correct writer makes it; 8100 counted over what the lines hold.
std::string request(const std::string& body, std::string_view charsetDigit = "3") {
    std::string lines = line("8315", "SCHLAFTB") + line("8316", "PRAX_EDV");
    // An empty digit leaves the 9206 line out, as the case no_set_read_as_437 needs.
    if (!charsetDigit.empty()) {
        lines += line("9206", charsetDigit);
    }
    lines += line("9218", "02.10") + body;
    char length[8];
    // The record length includes the two lines put in front: 13 bytes for 8000 and 14 for 8100
    // with its five digits. For good, the other lines hold 116 bytes, which gives 00143.
    std::snprintf(length, sizeof length, "%05zu", lines.size() + 13 + 14);
    return line("8000", "6302") + line("8100", length) + lines;
}

// The lines are 13, 15, 13 and 17 bytes long, so patient.substr(13) drops the patient number and
// nothing else.
const std::string patient =
    line("3000", "4711") + line("3101", "M\xFCller") + line("3102", "Anna") + line("3103", "14031961");

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text. Replacing 8100 by 81009 would otherwise find
    // its own result again and never end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

struct ReaderCase {
    const char* name;
    std::string bytes;
    std::string surname; // field 3101 as read
    bool noted;          // whether something did not add up
    Charset charset = Charset::iso8859_1;
    std::string extraId = {}; // a field to look at besides the patient
    std::string extraText = {};
};

class GdtReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(GdtReader, ReadsThePatientOfRealWorldFiles) {
    const ReaderCase& c = GetParam();
    const Request read = readRequest(c.bytes);
    EXPECT_EQ(read.patientNumber(), "4711");
    EXPECT_EQ(read.surname(), c.surname);
    EXPECT_EQ(read.firstName(), "Anna");
    EXPECT_EQ(read.birthDate(), "14031961");
    EXPECT_EQ(read.charset, c.charset);
    // The check also fails when a note was expected and none came, and front() must not be called
    // on an empty list.
    EXPECT_EQ(!read.notes.empty(), c.noted) << (read.notes.empty() ? "" : read.notes.front());
    if (!c.extraId.empty()) {
        EXPECT_EQ(read.text(c.extraId), c.extraText);
    }
}

// Stands below patient because constants of one file are initialised in the order they are
// written.
const std::string good = request(patient);

// In line_length_wrong the declared 14 is one more than the line holds. record_length_missing cuts
// 27 bytes, the 8000 and 8100 lines, and puts the first back. The lines of gdt_3_0_flat add up to
// its 183.
INSTANTIATE_TEST_SUITE_P(
    Gdt, GdtReader,
    ::testing::Values(
        ReaderCase{"correct", good, "Müller", false},
        ReaderCase{"line_length_wrong", request(line("3000", "4711", 14) + patient.substr(13)), "Müller",
                   true},
        ReaderCase{"record_length_wrong",
                   replaceAll(good, "8100",
                              "8100"
                              "9"),
                   "Müller", true, Charset::iso8859_1, "9218", "02.10"},
        ReaderCase{"record_length_missing", line("8000", "6302") + good.substr(27), "Müller", true},
        ReaderCase{"bare_lf", replaceAll(good, "\r\n", "\n"), "Müller", false},
        ReaderCase{"last_line_end_missing", good.substr(0, good.size() - 2), "Müller", false},
        ReaderCase{"trailing_spaces_kept", request(patient + line("6220", "a  ")), "Müller", false,
                   Charset::iso8859_1, "6220", "a  "},
        // A UTF-8 writer counts its ü as two bytes; the lengths fit, the set does not.
        ReaderCase{"utf8_text", request(replaceAll(patient, "0153101M\xFC", "0163101M\xC3\xBC")), "Müller",
                   true},
        ReaderCase{"unknown_fields_ignored",
                   request(line("4121", "x") + line("0102", "Hersteller") + patient), "Müller", false},
        // Declared 19: the content holds a line break and runs on the next physical line.
        ReaderCase{"line_break_in_content", request(line("9901", "ab", 19) + "cdefgh\r\n" + patient),
                   "Müller", false, Charset::iso8859_1, "9901", "ab\r\ncdefgh"},
        ReaderCase{"second_record_left_out", good + replaceAll(good, "Anna", "Otto"), "Müller", true},
        ReaderCase{"no_set_read_as_437", request(replaceAll(patient, "\xFC", "\x81"), ""), "Müller", false,
                   Charset::cp437},
        ReaderCase{"din_66003", request(replaceAll(patient, "\xFC", "}"), "1"), "Müller", false,
                   Charset::din66003},
        ReaderCase{"cp437", request(replaceAll(patient, "\xFC", "\x81"), "2"), "Müller", false,
                   Charset::cp437},
        ReaderCase{"version_variant", replaceAll(good, "02.10", "02.00"), "Müller", false, Charset::iso8859_1,
                   "9218", "02.00"},
        // GDT 3.0: objects around the fields, a seven-digit record length.
        ReaderCase{"gdt_3_0_flat",
                   line("8000", "6302") + line("8100", "0000183") + line("8200", "Obj_Kopfdaten") +
                       line("9206", "3") + line("9218", "03.01") + line("8201", "4") +
                       line("8200", "Obj_Patient") + patient + line("8201", "6") + line("8202", "3"),
                   "Müller", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    std::string bytes;
    ReadFailure failure;
};

class GdtReaderRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(GdtReaderRefuses, WhatIsNoRequest) {
    try {
        static_cast<void>(readRequest(GetParam().bytes));
        // Reached only when nothing was thrown. An exception of another type passes the catch and
        // fails the test as well.
        FAIL() << "read";
    } catch (const RequestReadException& e) {
        EXPECT_EQ(e.failure(), GetParam().failure);
    }
}

// result_record differs from good only in its type, 6310 for 6302, and field_before_8000 is a
// complete request behind one extra line.
INSTANTIATE_TEST_SUITE_P(
    Gdt, GdtReaderRefuses,
    ::testing::Values(
        RefusedCase{"empty", "", ReadFailure::notGdt},
        RefusedCase{"text", "Patient: Anna M\xFCller\r\n", ReadFailure::notGdt},
        RefusedCase{"field_before_8000", line("3000", "4711") + good, ReadFailure::notGdt},
        RefusedCase{"result_record", replaceAll(good, "80006302", "80006310"), ReadFailure::notRequest},
        RefusedCase{"no_patient_number", request(patient.substr(13)), ReadFailure::noPatientNumber}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dormelo::gdt
