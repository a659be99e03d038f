// What each menu message looks like as a dialog, and what its confirm button does.
#pragma once

#include "pages/main_window/state/menu_cubit.h"
#include "platform/atomic_file.h"
#include "repositories/key_management_repository.h"

#include <QString>
#include <optional>

namespace dormelo {

struct MenuMessageCallback {
    // What the confirm button starts; the cancel button always calls back().
    enum class Action { generateKeys, importKeys, uploadKeys, back };

    QString title;
    QString text;
    std::optional<QString> confirmLabel; // "weiter" when absent
    bool isWarning = false;              // the confirm label in the error colour
    bool hideCancel = false;
    Action onConfirm = Action::back;

    static constexpr const char* defaultConfirmLabel = "weiter";

    [[nodiscard]] QString confirmText() const {
        return confirmLabel.value_or(QString::fromUtf8(defaultConfirmLabel));
    }
};

[[nodiscard]] MenuMessageCallback _selectMessage(MenuMessageType messageType);

// Why a failure happened, in plain words beneath a failure message.
[[nodiscard]] QString reasonOf(KeySaveFailure failure);
// The reason of a failed save, and that the pair stored before stays where it does.
[[nodiscard]] QString reasonOf(const KeySaveResult& result);
[[nodiscard]] QString reasonOf(FileWriteFailure failure);

} // namespace dormelo
