// QML's view of WorkflowCubit: the current state flattened into properties, and its operations.
#pragma once

#include "core/cubit_binding.h"
#include "pages/decrypt_workflow/state/workflow_cubit.h"
#include "pages/view_model.h"

#include <QString>
#include <memory>

namespace dormelo {

class WorkflowViewModel : public ViewModel {
    Q_OBJECT
    // The container named at start-up: opened as soon as the holder is built.
    Q_PROPERTY(QString startFilePath READ startFilePath WRITE setStartFilePath NOTIFY startFilePathChanged)
    // "Workflow", "WorkflowNoctaV3" or "WorkflowNoctaV4".
    Q_PROPERTY(QString kind READ kind NOTIFY stateChanged)
    // The chosen container's path as the physician reads it: with the platform's separators.
    Q_PROPERTY(QString filePath READ filePath NOTIFY stateChanged)
    Q_PROPERTY(bool error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool overrideDefault READ overrideDefault NOTIFY stateChanged)
    // The spreadsheet is there and not empty: the save controls are offered.
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    // The question before a save replaces an existing file; "" while there is none.
    Q_PROPERTY(QString replaceQuestion READ replaceQuestion NOTIFY stateChanged)

public:
    using ViewModel::ViewModel;

    [[nodiscard]] QString startFilePath() const { return m_startFilePath; }
    void setStartFilePath(const QString& path);

    [[nodiscard]] QString kind() const;
    [[nodiscard]] QString filePath() const;
    [[nodiscard]] bool error() const;
    [[nodiscard]] QString message() const;
    [[nodiscard]] bool loading() const;
    [[nodiscard]] bool overrideDefault() const;
    [[nodiscard]] bool canSave() const;
    [[nodiscard]] QString replaceQuestion() const;

    Q_INVOKABLE void openFilePicker();
    Q_INVOKABLE void setPassword(const QString& text);
    Q_INVOKABLE void decrypt();
    Q_INVOKABLE void setOverrideDefault(bool flag);
    Q_INVOKABLE void saveFile();
    Q_INVOKABLE void confirmReplace();
    Q_INVOKABLE void declineReplace();

    // For C++ owners (tests): use this holder instead of the one built from the registry.
    void bindCubit(std::shared_ptr<WorkflowCubit> cubit);
    [[nodiscard]] const std::shared_ptr<WorkflowCubit>& cubit() const { return m_cubit.get(); }

signals:
    void startFilePathChanged();
    void stateChanged();

protected:
    void setUp(RepositoryRegistry& registry) override;

private:
    [[nodiscard]] const WorkflowFields& fields() const;

    QString m_startFilePath;
    CubitBinding<WorkflowCubit> m_cubit;
};

} // namespace dormelo
