/*
 * Builds the next state of one decryption from the present one and derives from it what the list
 * shows. A change goes through withStatus, withReplaceTarget or withHandedOver, which find the
 * alternative the variant holds and let its copyWith return a changed copy, so the state passed in
 * stays as it was. Fields the change leaves unset keep their value, except the saved path, which
 * falls with a new message. In the other direction statusOf ranks the fields into one EntryStatus,
 * and statusTextOf puts that into words.
 */
#include "pages/decrypt_workflow/state/workflow_state.h"

#include "pages/decrypt_workflow/state/container_cubit.h"

#include <QFileInfo>

namespace dormelo {
namespace {

template <typename T>
void replace(T& field, const std::optional<T>& value) {
    // An unset optional means "keep". A set one is written even when it holds false or an empty
    // string, which is how a message gets cleared.
    if (value) {
        field = *value;
    }
}

// The buttons beside the success message go with it.
void replaceSavedPath(WorkflowFields& fields, const std::optional<QString>& message,
                      const std::optional<QString>& savedPath) {
    // A path given together with a message wins, as withHandedOver needs. A message alone, even an
    // empty one, clears the path; with neither, say when only loading changes, the old path stays.
    if (savedPath) {
        fields.savedPath = *savedPath;
    } else if (message) {
        fields.savedPath.clear();
    }
}

} // namespace

Workflow Workflow::copyWith(const WorkflowStatus& changes) const {
    Workflow next = *this;
    replace(next.error, changes.error);
    replace(next.message, changes.message);
    // A plain bool in WorkflowStatus, so it is overwritten on each call, never kept.
    next.loading = changes.loading;
    replaceSavedPath(next, changes.message, std::nullopt); // nothing to open in a plain Workflow
    return next;
}

bool Workflow::operator==(const Workflow& other) const {
    return filePath == other.filePath && error == other.error && message == other.message &&
           loading == other.loading;
}

WorkflowNoctaV3 WorkflowNoctaV3::copyWith(const Changes& changes) const {
    WorkflowNoctaV3 next = *this;
    // replace() does not fit: the field is itself an optional, so its T could not be deduced. An
    // unset change keeps the data, so copyWith can set or swap the spreadsheet but not remove it.
    if (changes.decryptedData) {
        next.decryptedData = changes.decryptedData;
    }
    replace(next.error, changes.error);
    replace(next.loading, changes.loading);
    replace(next.message, changes.message);
    replace(next.overrideDefault, changes.overrideDefault);
    replace(next.password, changes.password);
    replace(next.replaceTarget, changes.replaceTarget);
    replaceSavedPath(next, changes.message, changes.savedPath);
    return next;
}

WorkflowNoctaV4 WorkflowNoctaV4::copyWith(const Changes& changes) const {
    // The copy carries decryptedData along; Changes has no member for it, so the spreadsheet stays
    // that of the source state.
    WorkflowNoctaV4 next = *this;
    replace(next.error, changes.error);
    replace(next.loading, changes.loading);
    replace(next.message, changes.message);
    replace(next.overrideDefault, changes.overrideDefault);
    replace(next.replaceTarget, changes.replaceTarget);
    replaceSavedPath(next, changes.message, changes.savedPath);
    return next;
}

const WorkflowFields& fieldsOf(const WorkflowState& state) {
    // Each alternative derives from WorkflowFields, and the spelled-out return type makes the
    // lambda yield a reference to that base instead of a copy. The reference points into state and
    // must not outlive it.
    return std::visit([](const auto& s) -> const WorkflowFields& { return s; }, state);
}

std::optional<QByteArray> decryptedDataOf(const WorkflowState& state) {
    if (const auto* v3 = std::get_if<WorkflowNoctaV3>(&state)) {
        return v3->decryptedData;
    }
    if (const auto* v4 = std::get_if<WorkflowNoctaV4>(&state)) {
        // Set even when the byte array is empty, so a WorkflowNoctaV4 counts as decrypted from the
        // start, unlike a WorkflowNoctaV3 that still lacks its data.
        return v4->decryptedData;
    }
    return std::nullopt;
}

QString kindOf(const WorkflowState& state) {
    // The numbers are positions in the WorkflowState variant; reordering its alternatives means
    // changing them here too.
    switch (state.index()) {
    case 1:
        return QStringLiteral("WorkflowNoctaV3");
    case 2:
        return QStringLiteral("WorkflowNoctaV4");
    default:
        return QStringLiteral("Workflow");
    }
}

WorkflowState withStatus(const WorkflowState& state, const WorkflowStatus& changes) {
    if (const auto* plain = std::get_if<Workflow>(&state)) {
        return plain->copyWith(changes);
    }
    if (const auto* v3 = std::get_if<WorkflowNoctaV3>(&state)) {
        // Designated initialisers must follow the declaration order of Changes, where loading
        // comes before message, the reverse of WorkflowStatus.
        return v3->copyWith({.error = changes.error,
                             .loading = changes.loading,
                             .message = changes.message,
                             .savedPath = changes.savedPath});
    }
    // Only WorkflowNoctaV4 is left here. A further alternative in the variant would make std::get
    // throw until it gets a branch of its own.
    return std::get<WorkflowNoctaV4>(state).copyWith({.error = changes.error,
                                                      .loading = changes.loading,
                                                      .message = changes.message,
                                                      .savedPath = changes.savedPath});
}

WorkflowState withReplaceTarget(const WorkflowState& state, const QString& target) {
    if (const auto* v3 = std::get_if<WorkflowNoctaV3>(&state)) {
        // An empty target is still a set optional, so it overwrites the old one and ends the
        // question. No message is passed, so savedPath survives.
        return v3->copyWith({.replaceTarget = target});
    }
    if (const auto* v4 = std::get_if<WorkflowNoctaV4>(&state)) {
        return v4->copyWith({.replaceTarget = target});
    }
    return state;
}

WorkflowState withHandedOver(const WorkflowState& state, const QString& path) {
    WorkflowState handed = withStatus(state, {.error = false,
                                              .message = QStringLiteral("An Praxissoftware übergeben."),
                                              .loading = false,
                                              .savedPath = path});
    // No Changes struct carries this flag, so it is set on the finished copy. Later copies inherit
    // it, as copyWith starts from *this.
    std::visit([](auto& fields) { fields.handedOver = true; }, handed);
    return handed;
}

EntryStatus statusOf(const WorkflowState& state) {
    const WorkflowFields& fields = fieldsOf(state);
    // The order of the checks is the ranking: loading hides an earlier error, and an error hides
    // an earlier success. A handed-over container with a new error reads as failed, and as
    // handedOver again once the error is cleared.
    if (fields.loading) {
        return EntryStatus::opening;
    }
    if (fields.error) {
        return EntryStatus::failed;
    }
    // Must precede the savedPath check: a hand-over sets both, and would otherwise read as merely
    // saved.
    if (fields.handedOver) {
        return EntryStatus::handedOver;
    }
    if (!fields.savedPath.isEmpty()) {
        return EntryStatus::saved;
    }
    if (decryptedDataOf(state)) {
        return EntryStatus::decrypted;
    }
    // Without data a WorkflowNoctaV3 waits for its password. A plain Workflow ends up as failed
    // even with error unset.
    return std::holds_alternative<WorkflowNoctaV3>(state) ? EntryStatus::passwordRequired
                                                          : EntryStatus::failed;
}

namespace {

// Where the spreadsheet went, when that is not the name it was offered under ("Müller (2).xlsx"
// beside another patient's "Müller.xlsx").
QString savedStatusOf(const WorkflowFields& fields) {
    const QString savedName = QFileInfo(fields.savedPath).fileName();
    // The offered name is derived from the container's path again, so this has to build it the way
    // the save does, extension included.
    if (savedName == ContainerCubit::_outputFileName(fields.filePath) + QStringLiteral(".xlsx")) {
        return QStringLiteral("Gespeichert");
    }
    return QStringLiteral("Gespeichert als „%1“").arg(savedName);
}

} // namespace

QString statusTextOf(const WorkflowState& state) {
    switch (statusOf(state)) {
    case EntryStatus::opening:
        return QStringLiteral("Wird geöffnet …");
    case EntryStatus::passwordRequired:
        return QStringLiteral("Geburtsdatum erforderlich");
    case EntryStatus::decrypted:
        return QStringLiteral("Entschlüsselt");
    case EntryStatus::handedOver:
        return QStringLiteral("An Praxissoftware übergeben");
    case EntryStatus::saved:
        return savedStatusOf(fieldsOf(state));
    case EntryStatus::failed:
        // Leaves the switch for the entry's own message below. There is no default, so a compiler
        // that checks enum switches can point out a status without a phrase.
        break;
    }
    return fieldsOf(state).message;
}

} // namespace dormelo
