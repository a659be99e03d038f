// The plain per-user preferences store: one JSON object in one file, loaded once per run and
// rewritten whole on every change.
#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace dormelo {

class PreferencesStore {
public:
    // Entries visible through the store carry this prefix in the file.
    static constexpr const char* keyPrefix = "dormelo.";
    static constexpr const char* fileName = "preferences.json";
    // Windows cannot create a folder whose path has more characters than this.
    static constexpr int maxFolderPathLength = 260;

    // folder: where preferences.json lives; empty when it cannot be determined (then every
    // write reports false).
    explicit PreferencesStore(QString folder);
    virtual ~PreferencesStore() = default;

    // The store of the current user: <application data>/<company>/<product>.
    static std::shared_ptr<PreferencesStore> createDefault();
    [[nodiscard]] static QString defaultFolder();
    // A file-system-safe folder name: reserved characters become "_", trailing spaces and dots go,
    // at most 255 characters.
    [[nodiscard]] static QString sanitizeFolderName(const QString& name);

    [[nodiscard]] QString folder() const { return m_folder; }
    [[nodiscard]] QString filePath() const;

    // Each of these loads the file on first use; a failed load (unreadable file, invalid JSON)
    // raises FileSystemException or FormatException and is tried again by the next call. Virtual
    // for tests that stop the writes at a chosen point, as a full disk or a killed process does.
    virtual QCoro::Task<std::optional<QString>> get(QString name);
    // True when the whole file was written; the change is kept in memory either way.
    virtual QCoro::Task<bool> set(QString name, QString value);
    virtual QCoro::Task<bool> remove(QString name);

    // The entries of a preferences file's content: an empty object for an empty file or JSON that
    // is not an object. FormatException when the content is not JSON.
    [[nodiscard]] static nlohmann::ordered_json parseFile(const QByteArray& content);
    // The text under name among entries, as get() reads it.
    [[nodiscard]] static std::optional<QString> entry(const nlohmann::ordered_json& entries,
                                                      const QString& name);

private:
    void ensureLoaded();
    [[nodiscard]] bool writeFile() const;

    QString m_folder;
    bool m_loaded = false;
    nlohmann::ordered_json m_entries = nlohmann::ordered_json::object();
};

} // namespace dormelo
