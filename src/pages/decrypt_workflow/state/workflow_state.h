// The states of one decryption: a plain Workflow (nothing open yet, or after an error), a password
// container (WorkflowNoctaV3) and a public-key container (WorkflowNoctaV4).
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace dormelo {

struct WorkflowFields {
    QString filePath;
    bool error = false;
    QString message; // empty: nothing shown
    bool loading = false;
    bool overrideDefault = false;
    // A save that waits for the physician to allow replacing the existing file at this path;
    // empty: no such question.
    QString replaceTarget;
    // The spreadsheet the last save wrote, offered for opening beside the success message; empty
    // again as soon as the status line says anything else than that opening it or its folder failed.
    QString savedPath;
    // Its spreadsheet went to the practice software; it stays so whatever the status line says next.
    bool handedOver = false;

    bool operator==(const WorkflowFields&) const = default;
};

// The replacements every state accepts. Leaving out `loading` does not compile (warnings are
// errors): a plain Workflow must always be told whether it is loading.
struct WorkflowStatus {
    std::optional<bool> error = std::nullopt;
    std::optional<QString> message = std::nullopt;
    bool loading;
    // Only with a spreadsheet; a new message without it clears the one saved before.
    std::optional<QString> savedPath = std::nullopt;
};

struct Workflow : WorkflowFields {
    [[nodiscard]] Workflow copyWith(const WorkflowStatus& changes) const;
    // overrideDefault takes no part: a plain Workflow cannot change it.
    bool operator==(const Workflow& other) const;
};

struct WorkflowNoctaV3 : WorkflowFields {
    std::optional<QByteArray> decryptedData;
    QString password;

    struct Changes {
        std::optional<QByteArray> decryptedData = std::nullopt;
        std::optional<bool> error = std::nullopt;
        std::optional<bool> loading = std::nullopt;
        std::optional<QString> message = std::nullopt;
        std::optional<bool> overrideDefault = std::nullopt;
        std::optional<QString> password = std::nullopt;
        std::optional<QString> replaceTarget = std::nullopt;
        std::optional<QString> savedPath = std::nullopt;
    };
    [[nodiscard]] WorkflowNoctaV3 copyWith(const Changes& changes) const;
    bool operator==(const WorkflowNoctaV3&) const = default;
};

struct WorkflowNoctaV4 : WorkflowFields {
    QByteArray decryptedData;

    struct Changes {
        std::optional<bool> error = std::nullopt;
        std::optional<bool> loading = std::nullopt;
        std::optional<QString> message = std::nullopt;
        std::optional<bool> overrideDefault = std::nullopt;
        std::optional<QString> replaceTarget = std::nullopt;
        std::optional<QString> savedPath = std::nullopt;
    };
    [[nodiscard]] WorkflowNoctaV4 copyWith(const Changes& changes) const;
    bool operator==(const WorkflowNoctaV4&) const = default;
};

using WorkflowState = std::variant<Workflow, WorkflowNoctaV3, WorkflowNoctaV4>;

[[nodiscard]] const WorkflowFields& fieldsOf(const WorkflowState& state);
[[nodiscard]] std::optional<QByteArray> decryptedDataOf(const WorkflowState& state);
// The class name of the state, as the views tell them apart.
[[nodiscard]] QString kindOf(const WorkflowState& state);
// copyWith of whichever state it is, with error, message and loading only.
[[nodiscard]] WorkflowState withStatus(const WorkflowState& state, const WorkflowStatus& changes);
// copyWith of a state that holds a spreadsheet, with the replace question set or (empty) cleared;
// a plain Workflow has nothing to save and is returned as it is.
[[nodiscard]] WorkflowState withReplaceTarget(const WorkflowState& state, const QString& target);
// The state of a container whose spreadsheet was handed to the practice software, saved at path.
[[nodiscard]] WorkflowState withHandedOver(const WorkflowState& state, const QString& path);

// How a container of the list stands, in one phrase.
enum class EntryStatus { opening, failed, passwordRequired, decrypted, saved, handedOver };
[[nodiscard]] EntryStatus statusOf(const WorkflowState& state);
// The phrase the list shows: an error in the entry's own words, otherwise the status.
[[nodiscard]] QString statusTextOf(const WorkflowState& state);

} // namespace dormelo
