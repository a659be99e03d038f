// GDT requests: any bytes are either refused as no request or read; a request read is answered
// either by a refusal naming a field or by a result whose every length is right.
#include "gdt/request.h"
#include "gdt/result.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dormelo::gdt;
    Request request;
    try {
        request = readRequest(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const RequestReadException&) {
        return 0;
    }
    if (request.patientNumber().empty()) {
        std::abort();
    }
    const ResultContent content{.pvsId = "PRAX_EDV",
                                .toolId = "SCHLAFTB",
                                .defaultCharset = Charset::iso8859_1,
                                .savedAt = {2025, 6, 2, 10, 15, 30},
                                .finding = "Schlaftagebuch, Datei siehe Anlage",
                                .archiveId = "4711-20250602-101530",
                                .fileFormat = "XLSX",
                                .caption = "Schlaftagebuch",
                                .filePath = "C:\\GDT\\Tagebuch_4711.xlsx"};
    std::string result;
    try {
        result = writeResult(request, content);
    } catch (const ResultWriteException&) {
        return 0;
    }
    // Read back as a request, the result must show no length that does not add up.
    const Request again = readRequest("01380006302" + result.substr(11));
    if (!again.notes.empty() && !again.utf8) {
        std::abort();
    }
    return 0;
}
