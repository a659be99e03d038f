/*
 * Keeps text preferences in memory and mirrors them to a JSON file in the user's data folder. get,
 * set and remove first go through ensureLoaded, which reads the file into m_entries; set and
 * remove then change that object and have writeFile store the whole of it. Because the object is
 * written back complete, keys without the store's prefix survive a change. Loading, changing and
 * writing happen without a suspension point, so calls on one thread cannot interleave.
 */
#include "platform/preferences_store.h"

#include "core/build_settings_qt.h"
#include "core/errors.h"
#include "platform/atomic_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace dormelo {
namespace {

std::string prefixed(const QString& name) {
    return PreferencesStore::keyPrefix + name.toStdString();
}

// The roaming application-data folder on Windows, the XDG data folder elsewhere.
QString applicationDataRoot() {
#ifdef Q_OS_WIN
    return QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
}

} // namespace

PreferencesStore::PreferencesStore(QString folder)
    : m_folder(std::move(folder)) {}

std::shared_ptr<PreferencesStore> PreferencesStore::createDefault() {
    return std::make_shared<PreferencesStore>(defaultFolder());
}

// Reserved characters are replaced before the end is trimmed, so "A/B. " becomes "A_B"; a name of
// only dots and spaces comes out empty, which defaultFolder handles.
QString PreferencesStore::sanitizeFolderName(const QString& name) {
    QString result = name;
    for (const QChar reserved : QStringLiteral("<>:\"/\\|?*")) {
        result.replace(reserved, QLatin1Char('_'));
    }
    while (!result.isEmpty() && (result.back() == QLatin1Char(' ') || result.back() == QLatin1Char('.'))) {
        result.chop(1);
    }
    return result.left(255);
}

QString PreferencesStore::defaultFolder() {
    const QString root = applicationDataRoot();
    // On Windows an unset APPDATA ends here; the empty result keeps the store in memory instead of
    // naming a path below the root.
    if (root.isEmpty()) {
        return {};
    }
    const QString company = sanitizeFolderName(build::text(build::companyName));
    QString product = sanitizeFolderName(build::text(build::productName));
    // Without a usable product name the executable's own name is taken, cut at its last dot:
    // app.v2.exe gives app.v2.
    if (product.isEmpty()) {
        product = sanitizeFolderName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    }
    QString folder = root;
    if (!company.isEmpty()) {
        folder += QLatin1Char('/') + company;
    }
    return folder + QLatin1Char('/') + product;
}

QString PreferencesStore::filePath() const {
    return m_folder.isEmpty() ? QString() : m_folder + QLatin1Char('/') + QLatin1String(fileName);
}

void PreferencesStore::ensureLoaded() {
    if (m_loaded) {
        return;
    }
    // The whole load runs without suspending, so calls that start together share it.
    if (m_folder.isEmpty()) {
        m_loaded = true;
        return;
    }
    // A longer path is not created, but a folder that already exists there is still used; if there
    // is none, writeFile reports false later.
    if (m_folder.size() <= maxFolderPathLength) {
        QDir().mkpath(m_folder);
    }
    const QFileInfo info(filePath());
    if (!info.exists()) {
        m_loaded = true;
        return;
    }
    QFile file(filePath());
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        throw FileSystemException("cannot read " + filePath().toStdString() + ": " +
                                  file.errorString().toStdString());
    }
    const QByteArray content = file.readAll();
    // readAll returns what it got before an error, so without this test a partial read could pass
    // for the full content.
    if (file.error() != QFileDevice::NoError) {
        throw FileSystemException("cannot read " + filePath().toStdString() + ": " +
                                  file.errorString().toStdString());
    }
    // The flag is set after the parse: when parseFile throws, it stays false and set cannot
    // overwrite the file that failed to load.
    m_entries = parseFile(content);
    m_loaded = true;
}

nlohmann::ordered_json PreferencesStore::parseFile(const QByteArray& content) {
    if (content.isEmpty()) {
        return nlohmann::ordered_json::object();
    }
    nlohmann::ordered_json parsed;
    try {
        parsed = nlohmann::ordered_json::parse(content.begin(), content.end());
    } catch (const nlohmann::json::exception& e) {
        // A syntax error, or a number beyond the range of double (out_of_range).
        throw FormatException(std::string("preferences file is not valid JSON: ") + e.what());
    }
    // Valid JSON of another kind is replaced by the next write.
    return parsed.is_object() ? std::move(parsed) : nlohmann::ordered_json::object();
}

std::optional<QString> PreferencesStore::entry(const nlohmann::ordered_json& entries, const QString& name) {
    const auto it = entries.find(prefixed(name));
    if (it == entries.end() || !it->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

QCoro::Task<std::optional<QString>> PreferencesStore::get(QString name) {
    ensureLoaded();
    co_return entry(m_entries, name);
}

QCoro::Task<bool> PreferencesStore::set(QString name, QString value) {
    // Must come before the change: a write without the loaded entries would replace the file with
    // this one entry.
    ensureLoaded();
    m_entries[prefixed(name)] = value.toStdString();
    co_return writeFile();
}

QCoro::Task<bool> PreferencesStore::remove(QString name) {
    ensureLoaded();
    // Erasing a missing name changes nothing, yet the file is still rewritten and the result of
    // that write returned.
    m_entries.erase(prefixed(name));
    co_return writeFile();
}

bool PreferencesStore::writeFile() const {
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir()) {
        return false;
    }
    const QByteArray text = QByteArray::fromStdString(m_entries.dump());
    return writeFileAtomically(filePath(), text) == FileWriteFailure::none;
}

} // namespace dormelo
