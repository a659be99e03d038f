// The practice-software settings over a real preferences file, an empty exchange folder and
// scripted folder dialogs: for the holder's tests and the dialog's.
#pragma once

#include "repositories/gdt_settings.h"
#include "support/in_memory_secret_store.h"
#include "support/run_task.h"
#include "support/scripted_file_dialogs.h"

#include <QTemporaryDir>
#include <memory>

namespace dormelo::test {

struct GdtSettingsFixture {
    GdtSettings stored() { return runTask(repository->get()); }

    QTemporaryDir dir;
    QTemporaryDir exchange;
    LocalStorage storage{std::make_shared<PreferencesStore>(dir.path()),
                         std::make_shared<InMemorySecretStore>()};
    std::shared_ptr<GdtSettingsRepository> repository = std::make_shared<GdtSettingsRepository>(storage);
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
};

} // namespace dormelo::test
