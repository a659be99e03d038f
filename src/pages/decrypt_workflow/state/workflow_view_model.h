// QML's view of WorkflowCubit: the current state as typed properties, and its operations.
#pragma once

#include "pages/decrypt_workflow/state/workflow_cubit.h"
#include "pages/view_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace dormelo {

class WorkflowViewModel : public DORMELO_VIEW_MODEL(WorkflowCubit) {
    Q_OBJECT
    QML_ELEMENT
    // The container to open: the one named at start-up, opened as soon as the holder is built, and
    // any one handed to the running window later.
    Q_PROPERTY(QString startFilePath READ startFilePath WRITE setStartFilePath NOTIFY startFilePathChanged)
    Q_PROPERTY(Kind kind READ kind NOTIFY stateChanged)
    // The chosen container's path as the physician reads it: with the platform's separators.
    Q_PROPERTY(QString filePath READ filePath NOTIFY stateChanged)
    Q_PROPERTY(bool error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // The birth date typed for a password container.
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY stateChanged)
    Q_PROPERTY(bool overrideDefault READ overrideDefault WRITE setOverrideDefault NOTIFY stateChanged)
    // The spreadsheet is there and not empty: the save controls are offered.
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    // The question before a save replaces an existing file; "" while there is none.
    Q_PROPERTY(QString replaceQuestion READ replaceQuestion NOTIFY stateChanged)
    // The last save wrote a spreadsheet that can be opened, and its folder.
    Q_PROPERTY(bool canOpenSaved READ canOpenSaved NOTIFY stateChanged)

public:
    // The holder's states, one value each: nothing chosen, a password container, a public-key one.
    enum Kind { NothingChosen, PasswordContainer, PublicKeyContainer };
    Q_ENUM(Kind)
    // Which value shows which state, tied by type: the variant's order does not matter.
    using Kinds =
        StateKinds<WorkflowState, KindOf<Workflow, NothingChosen>, KindOf<WorkflowNoctaV3, PasswordContainer>,
                   KindOf<WorkflowNoctaV4, PublicKeyContainer>>;

    using ViewModelOf::ViewModelOf;

    [[nodiscard]] QString startFilePath() const { return m_startFilePath; }
    void setStartFilePath(const QString& path);

    [[nodiscard]] Kind kind() const { return alternative<Kinds>(); }
    [[nodiscard]] QString filePath() const { return displayedPath(fieldsOf(state()).filePath); }
    [[nodiscard]] bool error() const { return fieldsOf(state()).error; }
    [[nodiscard]] QString message() const { return fieldsOf(state()).message; }
    [[nodiscard]] bool loading() const { return fieldsOf(state()).loading; }
    [[nodiscard]] QString password() const;
    void setPassword(const QString& text) { call(&WorkflowCubit::setPassword, text); }
    [[nodiscard]] bool overrideDefault() const { return fieldsOf(state()).overrideDefault; }
    void setOverrideDefault(bool flag) { call(&WorkflowCubit::setOverrideDefault, flag); }
    [[nodiscard]] bool canSave() const;
    [[nodiscard]] QString replaceQuestion() const;
    [[nodiscard]] bool canOpenSaved() const { return !fieldsOf(state()).savedPath.isEmpty(); }

    Q_INVOKABLE void openFilePicker() { start(&WorkflowCubit::openFilePicker); }
    Q_INVOKABLE void decrypt() { start(&WorkflowCubit::decrypt); }
    Q_INVOKABLE void saveFile() { start(&WorkflowCubit::saveFile); }
    Q_INVOKABLE void confirmReplace() { start(&WorkflowCubit::confirmReplace); }
    Q_INVOKABLE void declineReplace() { call(&WorkflowCubit::declineReplace); }
    Q_INVOKABLE void openSavedFile() { call(&WorkflowCubit::openSavedFile); }
    Q_INVOKABLE void openSavedFolder() { call(&WorkflowCubit::openSavedFolder); }
    // What was dropped on the window: one ".nocta" file opens, anything else is refused.
    Q_INVOKABLE void openDropped(const QList<QUrl>& urls) {
        start(&WorkflowCubit::openDropped, localPathsOf(urls));
    }

    // The local path of every address, "" for one that names no local file.
    [[nodiscard]] static QStringList localPathsOf(const QList<QUrl>& urls);

signals:
    void startFilePathChanged();

protected:
    void setUp(RepositoryRegistry& registry) override;

private:
    QString m_startFilePath;
};

static_assert(std::variant_size_v<WorkflowState> == WorkflowViewModel::PublicKeyContainer + 1);

} // namespace dormelo
