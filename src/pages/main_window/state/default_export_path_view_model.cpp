/*
 * Connects the export folder cubit to QML: setUp creates, binds and loads it, and each reported
 * change makes QML read the properties again. Without a cubit, the page counts as loading and the
 * path is empty.
 */
#include "pages/main_window/state/default_export_path_view_model.h"

#include "core/fire_and_forget.h"

namespace dormelo {

void DefaultExportPathViewModel::setUp(RepositoryRegistry& registry) {
    // A second call keeps the existing cubit and its state.
    if (m_cubit) {
        return;
    }
    bindCubit(
        std::make_shared<DefaultExportPathCubit>(registry.settingsRepository(), FileDialogs::instance()));
    fireAndForget(m_cubit->load());
}

void DefaultExportPathViewModel::bindCubit(std::shared_ptr<DefaultExportPathCubit> cubit) {
    // The callback reports later changes; the emit after it makes QML read the state the cubit
    // already has.
    m_cubit.bind(std::move(cubit), [this] { emit stateChanged(); });
    emit stateChanged();
}

bool DefaultExportPathViewModel::loading() const {
    return !m_cubit || std::holds_alternative<DefaultExportPathLoading>(m_cubit->state());
}

QString DefaultExportPathViewModel::path() const {
    if (!m_cubit) {
        return {};
    }
    const auto* loaded = std::get_if<DefaultExportPathLoaded>(&m_cubit->state());
    // The stored path is converted for display here, so the state keeps it as it was saved.
    return loaded ? displayedPath(loaded->path) : QString();
}

void DefaultExportPathViewModel::selectDefaultPath() {
    if (m_cubit) {
        fireAndForget(m_cubit->selectDefaultPath());
    }
}

} // namespace dormelo
