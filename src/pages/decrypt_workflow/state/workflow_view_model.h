// QML's view of WorkflowCubit: the list of open containers, one view-model each, the selected one
// that the page shows, and what concerns the list as a whole.
#pragma once

#include "pages/decrypt_workflow/state/container_view_model.h"
#include "pages/decrypt_workflow/state/workflow_cubit.h"
#include "pages/main_window/state/main_app_view_model.h"
#include "pages/view_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

namespace dormelo {

// The open containers as QML lists them: one row per container, in the order they came, each
// with the view-model of its container.
class WorkflowContainerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { ContainerRole = Qt::UserRole + 1, SelectedRole };

    // Over the workflow's holder, which an entry's choice goes to.
    explicit WorkflowContainerModel(const HeldCubit<WorkflowCubit>& workflow)
        : m_workflow(workflow) {}

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Takes the holder's list: rows keep their place (and the list its focus) where containers
    // were only added at the end or another one was selected.
    void show(const WorkflowList& list);
    // The view-model of a listed container; none for one not listed.
    [[nodiscard]] ContainerViewModel* viewOf(const std::shared_ptr<ContainerCubit>& container) const;

    // What an entry asks for, passed on to the holder.
    Q_INVOKABLE void choose(int row) { m_workflow.call(&WorkflowCubit::select, containerAt(row)); }
    Q_INVOKABLE void close(int row) { m_workflow.call(&WorkflowCubit::closeContainer, containerAt(row)); }

signals:
    // A listed container's state changed.
    void containerChanged();

private:
    [[nodiscard]] std::shared_ptr<ContainerCubit> containerAt(int row) const;

    const HeldCubit<WorkflowCubit>& m_workflow;
    std::vector<ContainerViewModel*> m_rows;
    std::shared_ptr<ContainerCubit> m_selected;
};

class WorkflowViewModel : public dormelo::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    // The container the page shows; with none open, the view of none.
    Q_PROPERTY(dormelo::ContainerViewModel* selected READ selected NOTIFY selectedChanged)
    // The selected container loads, or the file dialog is open.
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // The file dialog is open: nothing can be chosen or dropped meanwhile.
    Q_PROPERTY(bool picking READ picking NOTIFY stateChanged)
    // The question before a save replaces an existing file; "" while there is none.
    Q_PROPERTY(QString replaceQuestion READ replaceQuestion NOTIFY stateChanged)
    // The replace question is the one of "Alle speichern", which can also skip the file.
    Q_PROPERTY(bool replaceOffersSkip READ replaceOffersSkip NOTIFY stateChanged)
    // The open containers; the page lists them from two on.
    Q_PROPERTY(QAbstractListModel* containers READ containers CONSTANT)
    Q_PROPERTY(int containerCount READ containerCount NOTIFY stateChanged)
    // A line about the last drop or choice as a whole; "" for none.
    Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)
    // Whom the next container is for ("Patient: Müller, Anna, geb. 14.03.1961 (Nr. 4711)"); "" for
    // nobody.
    Q_PROPERTY(QString patient READ patient NOTIFY stateChanged)
    // The question before a new request replaces the patient shown; "" while there is none.
    Q_PROPERTY(QString patientQuestion READ patientQuestion NOTIFY stateChanged)
    // Some container holds a spreadsheet, and "Alle speichern" is not running.
    Q_PROPERTY(bool canSaveAll READ canSaveAll NOTIFY stateChanged)

public:
    explicit WorkflowViewModel(QObject* parent = nullptr);

    void bindCubit(std::shared_ptr<WorkflowCubit> cubit) { m_cubit.bind(std::move(cubit)); }
    [[nodiscard]] const std::shared_ptr<WorkflowCubit>& cubit() const { return m_cubit.get(); }

    [[nodiscard]] ContainerViewModel* selected() const;
    [[nodiscard]] bool loading() const { return picking() || selected()->loading(); }
    [[nodiscard]] bool picking() const { return list().picking; }
    [[nodiscard]] QString replaceQuestion() const;
    [[nodiscard]] bool replaceOffersSkip() const { return list().saveAllQuestion.container != nullptr; }
    [[nodiscard]] QAbstractListModel* containers() { return &m_containers; }
    [[nodiscard]] int containerCount() const { return m_containers.rowCount(); }
    [[nodiscard]] QString notice() const { return list().notice; }
    [[nodiscard]] bool canSaveAll() const;
    [[nodiscard]] QString patient() const {
        return list().patient ? WorkflowCubit::patientLine(*list().patient) : QString();
    }
    [[nodiscard]] QString patientQuestion() const;

    Q_INVOKABLE void openFilePicker() { m_cubit.start(&WorkflowCubit::openFilePicker); }
    // The answers to the replace question, of a single save or of "Alle speichern".
    Q_INVOKABLE void confirmReplace() { answer(WorkflowCubit::SaveAllAnswer::replace); }
    Q_INVOKABLE void declineReplace() { answer(WorkflowCubit::SaveAllAnswer::cancel); }
    Q_INVOKABLE void skipReplace() { answer(WorkflowCubit::SaveAllAnswer::skip); }
    Q_INVOKABLE void saveAll() { m_cubit.start(&WorkflowCubit::saveAll); }
    Q_INVOKABLE void dropPatient() { m_cubit.call(&WorkflowCubit::dropPatient); }
    Q_INVOKABLE void answerPatientQuestion(bool replace) {
        m_cubit.call(&WorkflowCubit::answerPatientQuestion, replace);
    }
    // What was dropped on the window: the ".nocta" files open, anything else is refused.
    Q_INVOKABLE void openDropped(const QList<QUrl>& urls) {
        m_cubit.start(&WorkflowCubit::openDropped, localPathsOf(urls));
    }

    // The local path of every address, "" for one that names no local file.
    [[nodiscard]] static QStringList localPathsOf(const QList<QUrl>& urls);

signals:
    void selectedChanged();

protected:
    void setUp(RepositoryRegistry& registry) override;
    void onState() override;

private:
    [[nodiscard]] const WorkflowList& list() const { return m_cubit.state(); }
    void answer(WorkflowCubit::SaveAllAnswer answer) {
        m_cubit.start(&WorkflowCubit::answerReplaceQuestion, answer);
    }

    HeldCubit<WorkflowCubit> m_cubit{this};
    WorkflowContainerModel m_containers{m_cubit};
    ContainerViewModel m_none{nullptr};
    // The container shown last (none: the view of none), held so that its successor is told.
    std::optional<std::shared_ptr<ContainerCubit>> m_shown;
};

} // namespace dormelo
