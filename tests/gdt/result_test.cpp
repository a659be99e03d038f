/*
 * Checks writeResult first against whole records byte for byte, then against single rules. Each
 * test passes its request through readRequest, because the answer takes ids, character set,
 * patient lines and examination type from there when they are given. The rest comes from
 * workedContent(), of which a test changes only the fields it is about. The refusal cases expect a
 * ResultWriteException that names the field and the reason.
 */
#include "gdt/request.h"
#include "gdt/result.h"

#include <gtest/gtest.h>

namespace dormelo::gdt {
namespace {

// The worked records of the reference, byte for byte: the request a practice software writes and
// the result that answers it, in ISO 8859-1 (ü = FC, ä = E4) and in code page 437 (81, 84).
struct WorkedRecord {
    const char* name;
    std::string request;
    std::string result;
};

// Lines 5 to 11, the same in both records: set, version and the patient.
std::string sharedLines(std::string_view charsetDigit, std::string_view ue) {
    // The fixed length 015 of the 3101 line holds only while ue is a single byte: 6 bytes of
    // content and 9 around it.
    return "0109206" + std::string(charsetDigit) + "\r\n014921802.10\r\n01330004711\r\n0153101M" +
           std::string(ue) + "ller\r\n0133102Anna\r\n017310314031961\r\n01031102\r\n";
}

std::string workedRequest(std::string_view charsetDigit, std::string_view ue) {
    // 168 is 13 + 14 + 17 + 17 for these lines, 92 for the shared ones and 15 for the last.
    return "01380006302\r\n014810000168\r\n0178315SCHLAFTB\r\n0178316PRAX_EDV\r\n" +
           sharedLines(charsetDigit, ue) + "0158402ALLG00\r\n";
}

std::string workedResult(std::string_view charsetDigit, std::string_view ue, std::string_view ae) {
    // The values of 8315 and 8316 have changed places against the request.
    return "01380006310\r\n014810000375\r\n0178315PRAX_EDV\r\n0178316SCHLAFTB\r\n" +
           sharedLines(charsetDigit, ue) +
           "017620002062025\r\n"
           "0156201101530\r\n"
           "0158402ALLG00\r\n"
           "0586220Schlaftagebuch " +
           std::string(ue) + "ber 14 N" + std::string(ae) +
           "chte, Datei siehe Anlage\r\n"
           "02963024711-20250602-101530\r\n"
           "0136303XLSX\r\n"
           "0236304Schlaftagebuch\r\n"
           "0526305C:\\Praxis\\Export\\Schlaftagebuch M" +
           std::string(ue) + "ller.xlsx\r\n";
}

// The default set is cp437 although one worked request declares 3, so the expected bytes also show
// that the request's set wins. The texts are UTF-8 here: the path takes 44 bytes, but 43 in the
// record, which gives its line the length 052.
ResultContent workedContent() {
    return {.pvsId = "PRAX_EDV",
            .toolId = "SCHLAFTB",
            .defaultCharset = Charset::cp437,
            .savedAt = {2025, 6, 2, 10, 15, 30},
            .finding = "Schlaftagebuch über 14 Nächte, Datei siehe Anlage",
            .archiveId = "4711-20250602-101530",
            .fileFormat = "XLSX",
            .caption = "Schlaftagebuch",
            .filePath = "C:\\Praxis\\Export\\Schlaftagebuch Müller.xlsx"};
}

class WorkedRecords : public ::testing::TestWithParam<WorkedRecord> {};

// readRequest takes a 6310 record for no request, so the last check swaps the first 11 bytes, the
// 8000 line without its line end, for those of a 6302 record.
TEST_P(WorkedRecords, TheRequestIsReadAndTheResultWrittenByteForByte) {
    const Request request = readRequest(GetParam().request);
    // front() is evaluated only when the check fails, and then there is a note to show.
    EXPECT_TRUE(request.notes.empty()) << request.notes.front();
    EXPECT_EQ(request.surname(), "Müller");
    EXPECT_EQ(request.birthDate(), "14031961");

    const std::string result = writeResult(request, workedContent());
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(result.size(), 375u);
    // The answer reads back with every length right.
    EXPECT_TRUE(readRequest("01380006302" + result.substr(11)).notes.empty());
}

INSTANTIATE_TEST_SUITE_P(Gdt, WorkedRecords,
                         ::testing::Values(WorkedRecord{"iso8859_1", workedRequest("3", "\xFC"),
                                                        workedResult("3", "\xFC", "\xE4")},
                                           WorkedRecord{"cp437", workedRequest("2", "\x81"),
                                                        workedResult("2", "\x81", "\x84")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GdtResult, WithoutIdsOrSetInTheRequestTheConfiguredOnesAreUsed) {
    // Without 8315, 8316, 9206 and 8402 the first three must come from the content, and 8402 falls
    // back to ALLG00.
    const Request request = readRequest("01380006302\r\n01330004711\r\n0133102Anna\r\n");
    ResultContent content = workedContent();
    content.defaultCharset = Charset::iso8859_1;
    const std::string result = writeResult(request, content);
    EXPECT_NE(result.find("0178315PRAX_EDV\r\n0178316SCHLAFTB\r\n01092063\r\n"), std::string::npos);
    // The match runs across the line end: with 6200 directly behind 3102 there is no room for an
    // empty 3103.
    EXPECT_NE(result.find("0133102Anna\r\n0176200"), std::string::npos) << "3101 and 3103 absent, not empty";
    EXPECT_NE(result.find("0158402ALLG00\r\n"), std::string::npos);

    content.pvsId.clear();
    content.toolId.clear();
    // Both ids begin with 831, so one search covers them.
    EXPECT_EQ(writeResult(request, content).find("831"), std::string::npos) << "empty ids are left out";
}

TEST(GdtResult, EchoesTheRequestedExaminationTypeAndCopiesPatientFieldsUntouched) {
    // Leading zeros and trailing spaces are the practice software's, and so is the examination type.
    const Request request = readRequest("01380006302\r\n01630000004711\r\n0173101M\xFCller  \r\n"
                                        "0123106Ort\r\n0158402APNO01\r\n");
    const std::string result = writeResult(request, workedContent());
    // The request declares no set and the default is cp437, yet the byte FC must come back as FC.
    EXPECT_NE(result.find("01630000004711\r\n0173101M\xFCller  \r\n0176200"), std::string::npos);
    EXPECT_EQ(result.find("3106"), std::string::npos) << "the address stays in the practice software";
    EXPECT_NE(result.find("0158402APNO01\r\n"), std::string::npos);
}

struct Refusal {
    const char* name;
    std::string charsetDigit;
    std::string path;
    std::string finding;
    std::string fieldId;
    WriteRefusal refusal;
};

class GdtResultRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(GdtResultRefusal, NamesTheFieldThatCannotBeWritten) {
    // A plain u is the same byte in each of the sets, and the two content fields with umlauts are
    // replaced below. Only the value under test can then be refused.
    const Request request = readRequest(workedRequest(GetParam().charsetDigit, "u"));
    ResultContent content = workedContent();
    content.filePath = GetParam().path;
    content.finding = GetParam().finding;
    try {
        static_cast<void>(writeResult(request, content));
        FAIL() << "written";
    } catch (const ResultWriteException& e) {
        EXPECT_EQ(e.fieldId(), GetParam().fieldId);
        EXPECT_EQ(e.refusal(), GetParam().refusal);
    }
}

// 3 + 52 + 5 = 60 bytes, the longest path that fits; the first case adds one more.
const std::string path60 = "C:\\" + std::string(52, 'x') + ".xlsx";

INSTANTIATE_TEST_SUITE_P(
    Gdt, GdtResultRefusal,
    ::testing::Values(
        Refusal{"path_of_61_bytes", "3", path60 + "x", "Befund", "6305", WriteRefusal::tooLong},
        // An umlaut is one byte in the record: 60 bytes with it still fit, one more does not.
        Refusal{"path_of_61_bytes_with_umlaut", "2", "C:\\ü" + std::string(52, 'x') + ".xlsx", "Befund",
                "6305", WriteRefusal::tooLong},
        Refusal{"backslash_in_din_66003", "1", "C:\\Export\\a.xlsx", "Befund", "6305",
                WriteRefusal::notRepresentable},
        Refusal{"euro_in_latin_1", "3", "C:\\a.xlsx", "Kosten 5 €", "6220", WriteRefusal::notRepresentable},
        Refusal{"line_break_in_finding", "3", "C:\\a.xlsx", "a\r\nb", "6220", WriteRefusal::notRepresentable},
        Refusal{"finding_of_61_bytes", "3", "C:\\a.xlsx", std::string(61, 'x'), "6220",
                WriteRefusal::tooLong}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GdtResult, APathOfSixtyBytesFits) {
    const Request request = readRequest(workedRequest("2", "u"));
    ResultContent content = workedContent();
    // 3 + 1 + 51 + 5 = 60 bytes in the record but 61 in UTF-8, so the limit must be applied after
    // encoding. With the 9 bytes around it the line has length 069.
    content.filePath = "C:\\ü" + std::string(51, 'x') + ".xlsx";
    EXPECT_NE(writeResult(request, content).find("0696305C:\\\x81"), std::string::npos);
}

} // namespace
} // namespace dormelo::gdt
