// The system's file dialogs behind one interface, so that state holders can be tested with
// scripted answers. Every dialog answers with the chosen full path, or nothing when cancelled.
// Requests are meant for designated initialisers: {.title = ..., .filters = {...}}.
#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace dormelo {

// One entry of a dialog's type list; shown as "<label> (<patterns>)", e.g. "Files (*.nocta)".
struct FileFilter {
    QString label = {};
    QStringList patterns = {};

    bool operator==(const FileFilter&) const = default;
    [[nodiscard]] QString nameFilter() const;
};

struct OpenFileRequest {
    QString title = {}; // empty: the system's own title
    QList<FileFilter> filters = {};
    bool modal = false; // modal to the window that has the focus
    bool operator==(const OpenFileRequest&) const = default;
};

struct SaveFileRequest {
    QString title = {};
    QString proposedName = {};
    QString initialFolder = {}; // empty: the system's default
    QList<FileFilter> filters = {};
    // Without a dot: added by the dialog to a name typed without an ending, before it asks
    // whether to replace an existing file, so that question is about the final name.
    QString defaultSuffix = {};
    bool confirmOverwrite = true;
    bool modal = true;
    bool operator==(const SaveFileRequest&) const = default;
};

struct FolderRequest {
    QString title = {};
    QString initialFolder = {}; // empty: the system's default
    bool modal = true;
    bool operator==(const FolderRequest&) const = default;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // An existing file, single selection.
    virtual QCoro::Task<std::optional<QString>> openFile(OpenFileRequest request) = 0;
    // Existing files, as many as the physician selects; empty when cancelled.
    virtual QCoro::Task<QStringList> openFiles(OpenFileRequest request) = 0;
    // The path as typed or chosen, completed only by the request's default suffix. With
    // confirmOverwrite the dialog has asked before answering with the path of an existing file.
    virtual QCoro::Task<std::optional<QString>> saveFile(SaveFileRequest request) = 0;
    virtual QCoro::Task<std::optional<QString>> selectFolder(FolderRequest request) = 0;

    // The dialogs the pages use: the system's, unless a test put scripted ones in their place.
    [[nodiscard]] static std::shared_ptr<FileDialogs> instance();
    // nullptr restores the system's dialogs.
    static void setInstance(std::shared_ptr<FileDialogs> dialogs);
};

// QFileDialog: the platform's native dialog where there is one (Windows, the desktop portal),
// Qt's own otherwise. Never blocks: the dialog runs while the caller awaits its answer.
class QtFileDialogs final : public FileDialogs {
public:
    // useNative false forces Qt's own dialog (tests drive it through its widgets).
    explicit QtFileDialogs(bool useNative = true);

    QCoro::Task<std::optional<QString>> openFile(OpenFileRequest request) override;
    QCoro::Task<QStringList> openFiles(OpenFileRequest request) override;
    QCoro::Task<std::optional<QString>> saveFile(SaveFileRequest request) override;
    QCoro::Task<std::optional<QString>> selectFolder(FolderRequest request) override;

private:
    bool m_useNative;
};

} // namespace dormelo
