// File dialogs that answer from a script, for tests: queue the next answers, then check the
// requests that were made. An answer can also be held open until the test releases it, to look
// at what the caller shows while a dialog is open.
#pragma once

#include "platform/file_dialogs.h"

#include <QList>
#include <QObject>
#include <deque>
#include <variant>

namespace dormelo {

class ScriptedFileDialogs final : public QObject, public FileDialogs {
    Q_OBJECT
public:
    enum class Kind { open, save, folder };

    // The next dialog of any kind answers with path; nothing means cancelled.
    void answerNext(std::optional<QString> path);
    // The next dialog answers with these paths (a multi-selection); an empty list means cancelled.
    // A dialog of one file takes the first.
    void answerNextWith(QStringList paths);
    void cancelNext() { answerNext(std::nullopt); }
    // The next dialog stays open until release() gives its answer.
    void holdNext();
    // The next dialog fails as a broken platform dialog would (an Error).
    void failNext();
    void release(std::optional<QString> path);
    void releaseWith(QStringList paths);

    [[nodiscard]] bool isHolding() const { return m_holding; }
    [[nodiscard]] int pendingAnswers() const { return static_cast<int>(m_answers.size()); }

    using Request = std::variant<OpenFileRequest, SaveFileRequest, FolderRequest>;
    [[nodiscard]] const QList<Request>& requests() const { return m_requests; }
    [[nodiscard]] QList<OpenFileRequest> openRequests() const { return only<OpenFileRequest>(); }
    [[nodiscard]] QList<SaveFileRequest> saveRequests() const { return only<SaveFileRequest>(); }
    [[nodiscard]] QList<FolderRequest> folderRequests() const { return only<FolderRequest>(); }

    QCoro::Task<std::optional<QString>> openFile(OpenFileRequest request) override;
    QCoro::Task<QStringList> openFiles(OpenFileRequest request) override;
    QCoro::Task<std::optional<QString>> saveFile(SaveFileRequest request) override;
    QCoro::Task<std::optional<QString>> selectFolder(FolderRequest request) override;

Q_SIGNALS:
    void released();

private:
    struct Answer {
        enum class Mode { answer, hold, fail } mode = Mode::answer;
        QStringList paths;
    };

    template <typename T>
    QList<T> only() const {
        QList<T> result;
        for (const Request& request : m_requests) {
            if (const T* typed = std::get_if<T>(&request)) {
                result << *typed;
            }
        }
        return result;
    }

    QCoro::Task<QStringList> next(Request request);
    QCoro::Task<std::optional<QString>> nextOne(Request request);

    std::deque<Answer> m_answers;
    QList<Request> m_requests;
    bool m_holding = false;
    QStringList m_released;
};

} // namespace dormelo
