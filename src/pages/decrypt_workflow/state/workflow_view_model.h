// QML's view of WorkflowCubit: the current state as typed properties, and its operations.
#pragma once

#include "pages/decrypt_workflow/state/workflow_cubit.h"
#include "pages/view_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace dormelo {

// The open containers as QML lists them: one row per container, in the order they came.
class WorkflowContainerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    // The entry's id is its row.
    enum Role { EntryIdRole = Qt::UserRole + 1, NameRole, StatusRole, ErrorRole, SelectedRole, BusyRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Takes the holder's list, telling the views only what changed.
    void show(const WorkflowList& list);

    // What an entry asks for; the view-model passes it on to the holder.
    Q_INVOKABLE void choose(int entryId) { emit chooseRequested(entryId); }
    Q_INVOKABLE void close(int entryId) { emit closeRequested(entryId); }

signals:
    void chooseRequested(int entryId);
    void closeRequested(int entryId);

private:
    struct Row {
        const ContainerCubit* container = nullptr;
        QString name;
        QString status;
        bool error = false;
        bool selected = false;
        bool busy = false;
        bool operator==(const Row&) const = default;
    };
    [[nodiscard]] static std::vector<Row> rowsOf(const WorkflowList& list);

    std::vector<Row> m_rows;
};

class WorkflowViewModel : public dormelo::ViewModel {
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
    // The replace question is the one of "Alle speichern", which can also skip the file.
    Q_PROPERTY(bool replaceOffersSkip READ replaceOffersSkip NOTIFY containersChanged)
    // Handed-over containers that arrived before the page was built.
    Q_PROPERTY(
        QStringList startFilePaths READ startFilePaths WRITE setStartFilePaths NOTIFY startFilePathsChanged)
    // The open containers; the page lists them from two on.
    Q_PROPERTY(QAbstractListModel* containers READ containers CONSTANT)
    Q_PROPERTY(int containerCount READ containerCount NOTIFY containersChanged)
    // A line about the last drop or choice as a whole; "" for none.
    Q_PROPERTY(QString notice READ notice NOTIFY containersChanged)
    // Some container holds a spreadsheet, and "Alle speichern" is not running.
    Q_PROPERTY(bool canSaveAll READ canSaveAll NOTIFY containersChanged)
    // The file dialog is open: nothing can be chosen or dropped meanwhile.
    Q_PROPERTY(bool picking READ picking NOTIFY stateChanged)

public:
    // The holder's states, one value each: nothing chosen, a password container, a public-key one.
    enum Kind { NothingChosen, PasswordContainer, PublicKeyContainer };
    Q_ENUM(Kind)
    // Which value shows which state, tied by type: the variant's order does not matter.
    using Kinds =
        StateKinds<WorkflowState, KindOf<Workflow, NothingChosen>, KindOf<WorkflowNoctaV3, PasswordContainer>,
                   KindOf<WorkflowNoctaV4, PublicKeyContainer>>;

    explicit WorkflowViewModel(QObject* parent = nullptr);
    ~WorkflowViewModel() override;

    void bindCubit(std::shared_ptr<WorkflowCubit> cubit) { m_cubit.bind(std::move(cubit)); }
    [[nodiscard]] const std::shared_ptr<WorkflowCubit>& cubit() const { return m_cubit.get(); }

    [[nodiscard]] QString startFilePath() const { return m_startFilePath; }
    void setStartFilePath(const QString& path);

    [[nodiscard]] Kind kind() const { return Kinds::of(shown()); }
    [[nodiscard]] QString filePath() const { return displayedPath(fieldsOf(shown()).filePath); }
    [[nodiscard]] bool error() const { return fieldsOf(shown()).error; }
    [[nodiscard]] QString message() const { return fieldsOf(shown()).message; }
    [[nodiscard]] bool loading() const { return fieldsOf(shown()).loading; }
    [[nodiscard]] QString password() const;
    void setPassword(const QString& text) { onSelected(&ContainerCubit::setPassword, text); }
    [[nodiscard]] bool overrideDefault() const { return fieldsOf(shown()).overrideDefault; }
    void setOverrideDefault(bool flag) { onSelected(&ContainerCubit::setOverrideDefault, flag); }
    [[nodiscard]] bool canSave() const;
    [[nodiscard]] QString replaceQuestion() const;
    [[nodiscard]] bool canOpenSaved() const { return !fieldsOf(shown()).savedPath.isEmpty(); }
    [[nodiscard]] bool replaceOffersSkip() const;
    [[nodiscard]] QStringList startFilePaths() const { return m_startFilePaths; }
    void setStartFilePaths(const QStringList& paths);
    [[nodiscard]] QAbstractListModel* containers() { return &m_containers; }
    [[nodiscard]] int containerCount() const { return m_containers.rowCount(); }
    [[nodiscard]] QString notice() const;
    [[nodiscard]] bool canSaveAll() const;
    [[nodiscard]] bool picking() const;

    Q_INVOKABLE void openFilePicker() { m_cubit.start(&WorkflowCubit::openFilePicker); }
    Q_INVOKABLE void decrypt() { startOnSelected(&ContainerCubit::decrypt); }
    Q_INVOKABLE void saveFile() { startOnSelected(&ContainerCubit::saveFile); }
    // The answers to the replace question, of a single save or of "Alle speichern".
    Q_INVOKABLE void confirmReplace();
    Q_INVOKABLE void declineReplace();
    Q_INVOKABLE void skipReplace();
    Q_INVOKABLE void select(int entryId) { m_cubit.call(&WorkflowCubit::select, containerAt(entryId)); }
    Q_INVOKABLE void closeContainer(int entryId) {
        m_cubit.call(&WorkflowCubit::closeContainer, containerAt(entryId));
    }
    Q_INVOKABLE void saveAll() { m_cubit.start(&WorkflowCubit::saveAll); }
    // A container handed over to the running window, added to the open ones.
    Q_INVOKABLE void openFile(const QString& path) {
        m_cubit.start(&WorkflowCubit::setFilePath, std::optional<QString>(path));
    }
    Q_INVOKABLE void openSavedFile() { onSelected(&ContainerCubit::openSavedFile); }
    Q_INVOKABLE void openSavedFolder() { onSelected(&ContainerCubit::openSavedFolder); }
    // What was dropped on the window: the ".nocta" files open, anything else is refused.
    Q_INVOKABLE void openDropped(const QList<QUrl>& urls) {
        m_cubit.start(&WorkflowCubit::openDropped, localPathsOf(urls));
    }

    // The local path of every address, "" for one that names no local file.
    [[nodiscard]] static QStringList localPathsOf(const QList<QUrl>& urls);

signals:
    void startFilePathChanged();
    void startFilePathsChanged();
    void containersChanged();

protected:
    void setUp(RepositoryRegistry& registry) override;
    void onState() override;

private:
    [[nodiscard]] const WorkflowList& list() const { return m_cubit.state(); }
    [[nodiscard]] WorkflowState shown() const { return list().shown(); }
    [[nodiscard]] std::shared_ptr<ContainerCubit> containerAt(int row) const;
    template <typename... Params, typename... Args>
    void onSelected(void (ContainerCubit::*operation)(Params...), Args&&... args) {
        if (const auto& selected = list().selected) {
            (selected.get()->*operation)(std::forward<Args>(args)...);
        }
    }
    void startOnSelected(QCoro::Task<void> (ContainerCubit::*operation)());
    void answerSaveAll(WorkflowCubit::SaveAllAnswer answer);

    HeldCubit<WorkflowCubit> m_cubit{this};
    QString m_startFilePath;
    QStringList m_startFilePaths;
    WorkflowContainerModel m_containers;
    // Each listed container's state is shown too: the selected one's on the page, every one's in
    // the list.
    std::vector<std::pair<std::shared_ptr<ContainerCubit>, int>> m_followed;
};

static_assert(std::variant_size_v<WorkflowState> == WorkflowViewModel::PublicKeyContainer + 1);

} // namespace dormelo
