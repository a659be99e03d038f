// What the workflow tests share: a fresh per-user store (temp preferences, in-memory secrets) as the
// LocalStorage instance, the shared settings, scripted file dialogs, a recording URL launcher, and
// containers written into a temp folder by the exporting app's side of the format.
#pragma once

#include "container/writer/nocta_writer.h"
#include "data_providers/local_storage.h"
#include "pages/decrypt_workflow/state/workflow_cubit.h"
#include "repositories/key_management_repository.h"
#include "repositories/settings_repository.h"
#include "support/gated_secret_store.h"
#include "support/recording_url_launcher.h"
#include "support/run_task.h"
#include "support/scripted_file_dialogs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace dormelo {

// Readable failures: the kind and the fields, the data by its size.
inline void PrintTo(const WorkflowState& state, std::ostream* out) {
    const WorkflowFields& f = fieldsOf(state);
    *out << kindOf(state).toStdString() << "{filePath=" << f.filePath.toStdString() << " error=" << f.error
         << " message=\"" << f.message.toStdString() << "\" loading=" << f.loading
         << " overrideDefault=" << f.overrideDefault;
    if (!f.replaceTarget.isEmpty()) {
        *out << " replaceTarget=" << f.replaceTarget.toStdString();
    }
    if (!f.savedPath.isEmpty()) {
        *out << " savedPath=" << f.savedPath.toStdString();
    }
    if (const auto data = decryptedDataOf(state)) {
        *out << " data=" << data->size() << "B";
    }
    if (const auto* v3 = std::get_if<WorkflowNoctaV3>(&state)) {
        *out << " password=\"" << v3->password.toStdString() << "\"";
    }
    *out << "}";
}
// GoogleTest prints a variant through its alternatives.
inline void PrintTo(const Workflow& state, std::ostream* out) {
    PrintTo(WorkflowState(state), out);
}
inline void PrintTo(const WorkflowNoctaV3& state, std::ostream* out) {
    PrintTo(WorkflowState(state), out);
}
inline void PrintTo(const WorkflowNoctaV4& state, std::ostream* out) {
    PrintTo(WorkflowState(state), out);
}

} // namespace dormelo

namespace dormelo::test {

// A birth date of exactly 10 bytes: with the build's suffix it makes the 32-byte key.
inline constexpr std::string_view birthDate = "01.01.1990";

inline const QByteArray spreadsheet = QByteArrayLiteral("PK\x03\x04 Schlaftagebuch ").repeated(40);

inline Bytes toBytes(const QByteArray& bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

// A password container just chosen, and a public-key container opened.
inline WorkflowNoctaV3 passwordState(const QString& path) {
    WorkflowNoctaV3 state;
    state.filePath = path;
    return state;
}
inline WorkflowNoctaV4 publicKeyState(const QString& path, const QByteArray& data = spreadsheet) {
    WorkflowNoctaV4 state;
    state.filePath = path;
    state.decryptedData = data;
    return state;
}

// The operations of the selected container, or of the one whose replace question stands, as the page
// starts them: nothing without one.
template <typename... Params, typename... Args>
void onSelected(const std::shared_ptr<WorkflowCubit>& workflow, void (ContainerCubit::*operation)(Params...),
                Args&&... args) {
    if (const std::shared_ptr<ContainerCubit> selected = workflow->state().selected) {
        (selected.get()->*operation)(std::forward<Args>(args)...);
    }
}
inline QCoro::Task<void> onSelected(std::shared_ptr<WorkflowCubit> workflow,
                                    QCoro::Task<void> (ContainerCubit::*operation)()) {
    if (const std::shared_ptr<ContainerCubit> selected = workflow->state().selected) {
        auto running = (selected.get()->*operation)();
        co_await running;
    }
}
inline QCoro::Task<void> onAsking(std::shared_ptr<WorkflowCubit> workflow,
                                  QCoro::Task<void> (ContainerCubit::*operation)()) {
    if (const std::shared_ptr<ContainerCubit> asking = workflow->state().asking()) {
        auto running = (asking.get()->*operation)();
        co_await running;
    }
}
inline void onAsking(const std::shared_ptr<WorkflowCubit>& workflow, void (ContainerCubit::*operation)()) {
    if (const std::shared_ptr<ContainerCubit> asking = workflow->state().asking()) {
        (asking.get()->*operation)();
    }
}

// No container is loading.
inline bool allSettled(const WorkflowCubit& workflow) {
    const auto& containers = workflow.state().containers;
    return std::none_of(containers.begin(), containers.end(),
                        [](const auto& container) { return fieldsOf(container->state()).loading; });
}

// What the page shows, as it changes: the selected container's state, or the list's own line,
// each change told once.
class ShownStates {
public:
    ShownStates(std::shared_ptr<WorkflowCubit> workflow, std::function<void(const WorkflowState&)> changed)
        : m_workflow(std::move(workflow))
        , m_changed(std::move(changed))
        , m_last(m_workflow->shown()) {
        m_listener = m_workflow->listen([this](const WorkflowList&) { onChange(); });
    }
    ~ShownStates() {
        m_workflow->unlisten(m_listener);
        for (const auto& [container, listener] : m_followed) {
            container->unlisten(listener);
        }
    }
    ShownStates(const ShownStates&) = delete;
    ShownStates& operator=(const ShownStates&) = delete;

private:
    void onChange() {
        for (const auto& container : m_workflow->state().containers) {
            const bool followed = std::any_of(m_followed.begin(), m_followed.end(),
                                              [&container](const auto& f) { return f.first == container; });
            if (!followed) {
                m_followed.emplace_back(container,
                                        container->listen([this](const WorkflowState&) { onChange(); }));
            }
        }
        WorkflowState now = m_workflow->shown();
        if (now != m_last) {
            m_last = now;
            m_changed(m_last);
        }
    }

    std::shared_ptr<WorkflowCubit> m_workflow;
    std::function<void(const WorkflowState&)> m_changed;
    WorkflowState m_last;
    int m_listener = 0;
    std::vector<std::pair<std::shared_ptr<ContainerCubit>, int>> m_followed;
};

class WorkflowFixture {
public:
    // Generated once: even a small key takes a moment.
    static const RsaKeyPair& keyPair() {
        static const RsaKeyPair pair = generateTestKeyPair(1024);
        return pair;
    }
    static const RsaKeyPair& otherKeyPair() {
        static const RsaKeyPair pair = generateTestKeyPair(1024);
        return pair;
    }

    void storeKeyPair() {
        KeyManagementRepository keys(LocalStorage::instance(), KeyManagementRepository::_getSecureRandom());
        if (!runTask(keys.saveKeys(keyPair().privateKey, keyPair().publicKey))) {
            throw std::runtime_error("key pair not stored");
        }
    }

    void removeKeyPair() {
        KeyManagementRepository keys(LocalStorage::instance(), KeyManagementRepository::_getSecureRandom());
        if (!runTask(keys.deleteKeys())) {
            throw std::runtime_error("key pair not removed");
        }
    }

    // Writes bytes to a file in the containers' folder and returns its path.
    QString put(const QString& name, const Bytes& bytes) const {
        const QString path = QDir(m_files.path()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
                static_cast<qint64>(bytes.size())) {
            throw std::runtime_error("fixture not written");
        }
        return path;
    }
    // Empties an export folder but for files already there under these names (other patients').
    static void onlyFilesIn(const QString& folder, const QStringList& names, const QByteArray& bytes) {
        const QDir dir(folder);
        for (const QString& entry : dir.entryList(QDir::Files)) {
            QFile::remove(dir.filePath(entry));
        }
        for (const QString& name : names) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                throw std::runtime_error("fixture not written");
            }
        }
    }
    QString publicKeyContainer(const QString& name = "Bericht.nocta",
                               const QByteArray& payload = spreadsheet) const {
        return put(name, writePublicKeyContainer(toBytes(payload), keyPair().publicKey));
    }
    QString passwordContainer(const QString& name = "Passwort.nocta",
                              std::string_view password = birthDate) const {
        return put(name, writePasswordContainer(toBytes(spreadsheet), password));
    }

    [[nodiscard]] QString filesFolder() const { return m_files.path(); }

    QTemporaryDir m_preferences;
    QTemporaryDir m_files;
    // Secrets in memory; a read of the private key can be held to put a store between it and its
    // answer.
    std::shared_ptr<GatedSecretStore> m_secrets = std::make_shared<GatedSecretStore>();
    // Installed before anything below takes LocalStorage::instance().
    bool m_storageInstalled = [this] {
        LocalStorage::setInstanceForTesting(std::make_unique<LocalStorage>(
            std::make_shared<PreferencesStore>(m_preferences.path()), m_secrets));
        return true;
    }();
    std::shared_ptr<SettingsRepository> m_settings =
        std::make_shared<SettingsRepository>(LocalStorage::instance());
    std::shared_ptr<KeyManagementRepository> m_keys = std::make_shared<KeyManagementRepository>(
        LocalStorage::instance(), KeyManagementRepository::_getSecureRandom());
    std::shared_ptr<ScriptedFileDialogs> m_dialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<RecordingUrlLauncher> m_urls = std::make_shared<RecordingUrlLauncher>();
};

} // namespace dormelo::test
