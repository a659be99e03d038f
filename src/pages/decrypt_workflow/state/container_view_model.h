// QML's view of one open container: its state as typed properties, and its operations. Without a
// container it shows what the page shows while none is open (a refused drop's message).
#pragma once

#include "pages/decrypt_workflow/state/container_cubit.h"
#include "pages/view_model.h"

#include <QString>
#include <memory>

namespace dormelo {

class ContainerViewModel : public dormelo::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One is made for each open container.")
    Q_PROPERTY(Kind kind READ kind NOTIFY stateChanged)
    // The file name, as the list shows it.
    Q_PROPERTY(QString name READ name CONSTANT)
    // The path as the physician reads it (with the platform's separators); "" until it is open.
    Q_PROPERTY(QString filePath READ filePath NOTIFY stateChanged)
    Q_PROPERTY(bool error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // The birth date typed for a password container.
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY stateChanged)
    Q_PROPERTY(bool overrideDefault READ overrideDefault WRITE setOverrideDefault NOTIFY stateChanged)
    // The spreadsheet is there and not empty: the save controls are offered.
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    // The last save wrote a spreadsheet that can be opened, and its folder.
    Q_PROPERTY(bool canOpenSaved READ canOpenSaved NOTIFY stateChanged)
    // "An Praxissoftware übergeben" is offered (see ContainerCubit::canHandOver).
    Q_PROPERTY(bool canHandOver READ canHandOver NOTIFY stateChanged)
    // How it stands, in one phrase, as the list shows it; whether that is a failure.
    Q_PROPERTY(QString status READ status NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)

public:
    enum Kind { NothingChosen, PasswordContainer, PublicKeyContainer };
    Q_ENUM(Kind)
    using Kinds =
        StateKinds<WorkflowState, KindOf<Workflow, NothingChosen>, KindOf<WorkflowNoctaV3, PasswordContainer>,
                   KindOf<WorkflowNoctaV4, PublicKeyContainer>>;

    // Over a container of the workflow's holder, which closes it. None: the view of no container,
    // which shows what show() gives it.
    explicit ContainerViewModel(std::shared_ptr<ContainerCubit> container, QObject* parent = nullptr);

    [[nodiscard]] const std::shared_ptr<ContainerCubit>& container() const { return m_cubit.get(); }
    [[nodiscard]] const WorkflowState& state() const { return m_cubit ? m_cubit.state() : m_shown; }
    void show(const WorkflowState& state);

    [[nodiscard]] Kind kind() const { return Kinds::of(state()); }
    [[nodiscard]] QString name() const {
        return ContainerCubit::fileNameOf(m_cubit ? m_cubit->path() : QString());
    }
    [[nodiscard]] QString filePath() const { return displayedPath(fieldsOf(state()).filePath); }
    [[nodiscard]] bool error() const { return fieldsOf(state()).error; }
    [[nodiscard]] QString message() const { return fieldsOf(state()).message; }
    [[nodiscard]] bool loading() const { return fieldsOf(state()).loading; }
    [[nodiscard]] QString password() const { return m_cubit.field(&WorkflowNoctaV3::password); }
    void setPassword(const QString& text) { m_cubit.call(&ContainerCubit::setPassword, text); }
    [[nodiscard]] bool overrideDefault() const { return fieldsOf(state()).overrideDefault; }
    void setOverrideDefault(bool flag) { m_cubit.call(&ContainerCubit::setOverrideDefault, flag); }
    [[nodiscard]] bool canSave() const { return m_cubit && m_cubit->savableData().has_value(); }
    [[nodiscard]] bool canOpenSaved() const { return !fieldsOf(state()).savedPath.isEmpty(); }
    [[nodiscard]] bool canHandOver() const { return m_cubit && m_cubit->canHandOver(); }
    [[nodiscard]] QString status() const { return statusTextOf(state()); }
    [[nodiscard]] bool failed() const { return statusOf(state()) == EntryStatus::failed; }

    Q_INVOKABLE void decrypt() { m_cubit.start(&ContainerCubit::decrypt); }
    Q_INVOKABLE void saveFile() { m_cubit.start(&ContainerCubit::saveFile); }
    Q_INVOKABLE void handOver() { m_cubit.start(&ContainerCubit::handToPractice); }
    Q_INVOKABLE void openSavedFile() { m_cubit.call(&ContainerCubit::openSavedFile); }
    Q_INVOKABLE void openSavedFolder() { m_cubit.call(&ContainerCubit::openSavedFolder); }

private:
    HeldCubit<ContainerCubit> m_cubit{this};
    WorkflowState m_shown;
};

} // namespace dormelo
