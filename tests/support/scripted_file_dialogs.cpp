/*
 * Each dialog call records its request and takes the oldest scripted answer, through one coroutine
 * that the single-file and folder dialogs narrow to the first path. A held answer suspends that
 * coroutine until releaseWith stores the paths and emits the signal it waits for. Answers are not
 * tied to a kind of dialog, so the test must queue them in the order the dialogs will open.
 */
#include "support/scripted_file_dialogs.h"

#include "core/errors.h"

#include <QCoro/QCoroSignal>

namespace dormelo {
namespace {

QStringList listOf(const std::optional<QString>& path) {
    return path ? QStringList{*path} : QStringList();
}

} // namespace

void ScriptedFileDialogs::answerNext(std::optional<QString> path) {
    answerNextWith(listOf(path));
}

void ScriptedFileDialogs::answerNextWith(QStringList paths) {
    m_answers.push_back({Answer::Mode::answer, std::move(paths)});
}

void ScriptedFileDialogs::holdNext() {
    m_answers.push_back({Answer::Mode::hold, {}});
}

void ScriptedFileDialogs::failNext() {
    m_answers.push_back({Answer::Mode::fail, {}});
}

void ScriptedFileDialogs::release(std::optional<QString> path) {
    releaseWith(listOf(path));
}

void ScriptedFileDialogs::releaseWith(QStringList paths) {
    if (!m_holding) {
        throw StateError("no dialog is being held open");
    }
    // The flag and the paths are set before the signal, since the waiting dialog may resume inside
    // the emit, read m_released and let its caller open another held dialog.
    m_holding = false;
    m_released = std::move(paths);
    Q_EMIT released();
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::openFile(OpenFileRequest request) {
    return nextOne(std::move(request));
}

QCoro::Task<QStringList> ScriptedFileDialogs::openFiles(OpenFileRequest request) {
    return next(std::move(request));
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::saveFile(SaveFileRequest request) {
    return nextOne(std::move(request));
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::selectFolder(FolderRequest request) {
    return nextOne(std::move(request));
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::nextOne(Request request) {
    const QStringList paths = co_await next(std::move(request));
    std::optional<QString> path;
    if (!paths.isEmpty()) {
        path = paths.front();
    }
    co_return path;
}

QCoro::Task<QStringList> ScriptedFileDialogs::next(Request request) {
    // Recorded before the script is consulted, so a dialog that fails or has no answer still shows
    // up in requests().
    m_requests << request;
    if (m_answers.empty()) {
        throw StateError("a file dialog was opened without a scripted answer");
    }
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    switch (answer.mode) {
    case Answer::Mode::fail:
        throw StateError("the file dialog failed");
    case Answer::Mode::hold: {
        m_holding = true;
        co_await qCoro(this, &ScriptedFileDialogs::released);
        // Copied into the coroutine, as the next release overwrites m_released.
        QStringList released = m_released;
        co_return released;
    }
    case Answer::Mode::answer:
        break;
    }
    co_return answer.paths;
}

} // namespace dormelo
