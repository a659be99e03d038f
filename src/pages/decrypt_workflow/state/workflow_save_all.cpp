// "Alle speichern": every decrypted container written one after another, each to a file of its own,
// with the replace question for files that were there before the batch.
#include "pages/decrypt_workflow/state/workflow_cubit.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <set>

namespace dormelo {

QCoro::Task<void> WorkflowCubit::saveAll() {
    auto self = keepAlive();
    if (state().savingAll) {
        co_return;
    }
    WorkflowList saving = state();
    saving.savingAll = true;
    publish(std::move(saving));
    const Settings settings = co_await m_settings->get();
    m_saveAllPlan = saveAllTargets(settings.defaultExportFilePath.value_or(QString()));
    m_saveAllFrontAllowed = false;
    auto writing = continueSaveAll();
    co_await writing;
}

std::deque<WorkflowCubit::SaveAllItem> WorkflowCubit::saveAllTargets(const QString& defaultFolder) const {
    const bool folded = m_names == FileNameCase::folded;
    // A path as the folder's file system tells files apart.
    const auto key = [folded](const QString& path) {
        const QString cleaned = QDir::cleanPath(path);
        return folded ? cleaned.toCaseFolded() : cleaned;
    };
    struct Wanted {
        std::shared_ptr<ContainerCubit> container;
        QString folder;
        QString name;
    };
    std::vector<Wanted> wanted;
    // Names this batch will hold: first those already saved there, then each one planned.
    std::set<QString> taken;
    for (const auto& container : state().containers) {
        if (!container->savableData()) {
            continue;
        }
        const QString& path = container->path();
        Wanted item{container, defaultFolder.isEmpty() ? ContainerCubit::folderOf(path) : defaultFolder,
                    ContainerCubit::_outputFileName(path)};
        // Written there already under one of its names, with the same bytes: nothing to ask and
        // nothing to write.
        const QString saved = fieldsOf(container->state()).savedPath;
        const QRegularExpression ownName(
            QStringLiteral("^%1( \\(\\d+\\))?\\.xlsx$").arg(QRegularExpression::escape(item.name)),
            folded ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption);
        if (!saved.isEmpty() && QFileInfo::exists(saved) &&
            key(ContainerCubit::folderOf(saved)) == key(item.folder) &&
            ownName.match(QFileInfo(saved).fileName()).hasMatch()) {
            taken.insert(key(saved));
            continue;
        }
        wanted.push_back(std::move(item));
    }
    // The files each folder held before the batch, as its file system tells them apart.
    std::map<QString, std::set<QString>> existing;
    const auto existed = [&](const QString& target) {
        const QString folder = ContainerCubit::folderOf(target);
        auto [files, listedNow] = existing.try_emplace(key(folder));
        if (listedNow) {
            const QDir dir(folder);
            for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                files->second.insert(key(dir.filePath(name)));
            }
        }
        return files->second.contains(key(target));
    };
    std::deque<SaveAllItem> plan;
    for (const Wanted& item : wanted) {
        const QDir folder(item.folder);
        QString target = folder.filePath(item.name + QStringLiteral(".xlsx"));
        // The next number whose name neither this batch holds nor an existing file has.
        for (int number = 2; taken.contains(key(target)); ++number) {
            const QString numbered =
                folder.filePath(QStringLiteral("%1 (%2).xlsx").arg(item.name).arg(number));
            if (!existed(numbered)) {
                target = numbered;
            }
        }
        taken.insert(key(target));
        plan.push_back({item.container, target, existed(target)});
    }
    return plan;
}

QCoro::Task<void> WorkflowCubit::continueSaveAll() {
    auto self = keepAlive();
    while (!m_saveAllPlan.empty() && !isClosed()) {
        const auto [container, target, existedBefore] = m_saveAllPlan.front();
        if (container->isClosed() || !container->savableData()) {
            m_saveAllPlan.pop_front();
            continue;
        }
        // A file this batch wrote is never asked about; it is no other container's.
        if (!m_saveAllFrontAllowed && existedBefore && QFileInfo::exists(target)) {
            WorkflowList asking = state();
            asking.saveAllQuestion = {.container = container, .target = target};
            publish(std::move(asking));
            co_return;
        }
        m_saveAllPlan.pop_front();
        m_saveAllFrontAllowed = false;
        auto writing = container->writeTo(target, false);
        co_await writing;
    }
    finishSaveAll();
}

void WorkflowCubit::finishSaveAll() {
    m_saveAllPlan.clear();
    m_saveAllFrontAllowed = false;
    WorkflowList list = state();
    list.savingAll = false;
    list.saveAllQuestion = {};
    publish(std::move(list));
}

QCoro::Task<void> WorkflowCubit::answerSaveAll(SaveAllAnswer answer) {
    auto self = keepAlive();
    if (!state().saveAllQuestion.container || m_saveAllPlan.empty()) {
        co_return;
    }
    WorkflowList answered = state();
    answered.saveAllQuestion = {};
    switch (answer) {
    case SaveAllAnswer::cancel:
        finishSaveAll();
        co_return;
    case SaveAllAnswer::skip:
        m_saveAllPlan.pop_front();
        break;
    case SaveAllAnswer::replace:
        m_saveAllFrontAllowed = true;
        break;
    }
    publish(std::move(answered));
    auto writing = continueSaveAll();
    co_await writing;
}

QCoro::Task<void> WorkflowCubit::answerReplaceQuestion(SaveAllAnswer answer) {
    auto self = keepAlive();
    const std::shared_ptr<ContainerCubit> asking = state().asking();
    if (state().saveAllQuestion.container) {
        auto answering = answerSaveAll(answer);
        co_await answering;
    } else if (asking && answer == SaveAllAnswer::replace) {
        auto replacing = asking->confirmReplace();
        co_await replacing;
    } else if (asking && answer == SaveAllAnswer::cancel) {
        asking->declineReplace();
    }
}

} // namespace dormelo
