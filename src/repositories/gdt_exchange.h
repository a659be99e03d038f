// The files exchanged with the practice software: its request taken from the folder (read once it
// stopped changing, then deleted), our result put beside it in one step and never over a result it
// has not taken yet. Blocking with waits in between: run off the window's thread.
#pragma once

#include "core/errors.h"
#include "gdt/request.h"
#include "repositories/gdt_settings.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

namespace dormelo {

// A failure told in one German line that names the file.
class GdtExchangeException : public Exception {
public:
    explicit GdtExchangeException(const QString& message)
        : Exception(message.toStdString())
        , m_message(message) {}

    [[nodiscard]] const QString& message() const { return m_message; }

private:
    QString m_message;
};

// How often and how far apart a file that another program holds is tried again; also the time a
// request must stand still before it is read.
struct GdtRetry {
    int attempts = 40;
    std::chrono::milliseconds delay{250};
};

struct TakenRequest {
    gdt::Request request;
    // Set when the request was read but could not be deleted.
    QString warning;
};

// Whether a start argument names a request: ".gdt" or ".001" to ".999", in any case.
[[nodiscard]] bool isRequestFileName(const QString& path);

// The request waiting in the exchange folder under the configured name (matched without regard to
// case), or nothing.
[[nodiscard]] std::optional<QString> waitingRequest(const GdtSettings& settings);

// Reads and parses the request, then deletes it; the patient lives on in memory only. A file that is
// no request is left as it is.
[[nodiscard]] TakenRequest takeRequest(const QString& path, GdtRetry retry = {});

// Puts the result record into place under `path`. While an earlier result lies there (the practice
// software has not taken it) or the name is held open, it waits and tries again; in the end it says
// which file is in the way. Nothing is ever replaced.
void deliverResult(const QString& path, const std::string& record, GdtRetry retry = {});

// What goes to the practice software for one patient.
struct HandOver {
    gdt::Request request;
    GdtSettings settings;
    QString exportFolder;   // the default export folder; the settings' own folder comes first
    QByteArray spreadsheet; // the .xlsx
    QString finding;        // the findings line (6220)
    QDateTime at;           // local time of the hand-over
};

struct HandedOver {
    QString spreadsheetPath;
    QString resultPath;
};

// Saves the spreadsheet under a new name, then delivers the 6310 record that points to it. A record
// that cannot be written (a path beyond 60 bytes, a character the set lacks) is refused before
// anything is saved; a result the practice software has not taken yet is waited for, then named.
[[nodiscard]] HandedOver handOver(const HandOver& handOver, GdtRetry retry = {});

// A name for the spreadsheet in `folder` that no file has: ASCII only, with the patient number and
// the time ("Tagebuch_4711_20250602_101530.xlsx", then "_2", "_3" ...); short, as the record gives the
// whole path 60 bytes.
[[nodiscard]] QString uniqueSpreadsheetPath(const QString& folder, const QString& patientNumber,
                                            const QDateTime& at);

} // namespace dormelo
