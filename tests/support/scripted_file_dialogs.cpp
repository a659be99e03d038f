#include "support/scripted_file_dialogs.h"

#include "core/errors.h"

#include <QCoro/QCoroSignal>

namespace dormelo {

void ScriptedFileDialogs::answerNext(std::optional<QString> path) {
    m_answers.push_back({Answer::Mode::answer, std::move(path)});
}

void ScriptedFileDialogs::holdNext() {
    m_answers.push_back({Answer::Mode::hold, std::nullopt});
}

void ScriptedFileDialogs::failNext() {
    m_answers.push_back({Answer::Mode::fail, std::nullopt});
}

void ScriptedFileDialogs::release(std::optional<QString> path) {
    if (!m_holding) {
        throw StateError("no dialog is being held open");
    }
    m_holding = false;
    m_released = std::move(path);
    Q_EMIT released();
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::openFile(OpenFileRequest request) {
    return next(std::move(request));
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::saveFile(SaveFileRequest request) {
    return next(std::move(request));
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::selectFolder(FolderRequest request) {
    return next(std::move(request));
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::next(Request request) {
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
        std::optional<QString> released = m_released;
        co_return released;
    }
    case Answer::Mode::answer:
        break;
    }
    co_return answer.path;
}

} // namespace dormelo
