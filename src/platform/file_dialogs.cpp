/*
 * Opens Qt file dialogs from coroutines and hands back the chosen paths. Each request method of
 * QtFileDialogs configures a fresh dialog from makeDialog and passes it to runDialogForAll,
 * directly or through runDialog, which shows it, suspends until it closes and disposes of it. The
 * implementation in use sits in one shared pointer that setInstance can swap.
 */
#include "platform/file_dialogs.h"

#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace dormelo {
namespace {

// Returns a reference so that setInstance can assign through it; the default dialogs are created
// at the first call.
std::shared_ptr<FileDialogs>& current() {
    static std::shared_ptr<FileDialogs> dialogs = std::make_shared<QtFileDialogs>();
    return dialogs;
}

QStringList nameFilters(const QList<FileFilter>& filters) {
    QStringList result;
    for (const FileFilter& filter : filters) {
        result << filter.nameFilter();
    }
    return result;
}

// Shows the dialog and waits for it to close, without a nested event loop. Every chosen path;
// empty when cancelled.
QCoro::Task<QStringList> runDialogForAll(QFileDialog* created, bool modal) {
    // The dialog may be deleted while the coroutine is suspended; the QPointer then reads null and
    // the result stays empty.
    QPointer<QFileDialog> dialog = created;
    if (modal) {
        if (QWindow* parent = QGuiApplication::focusWindow()) {
            // Asking for the id forces the native window into being; until then windowHandle() can
            // be null.
            dialog->winId();
            dialog->windowHandle()->setTransientParent(parent);
        }
        dialog->setWindowModality(Qt::WindowModal);
    }
    // Returns at once, unlike exec(); the result comes with the finished signal.
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    QStringList paths;
    if (dialog) {
        if (result == QDialog::Accepted) {
            for (const QString& selected : dialog->selectedFiles()) {
                if (!selected.isEmpty()) {
                    paths << selected;
                }
            }
        }
        // The dialog has no parent, so it is released here. Deferred, because the coroutine may be
        // resumed from within the dialog's own signal.
        dialog->deleteLater();
    }
    co_return paths;
}

QCoro::Task<std::optional<QString>> runDialog(QFileDialog* created, bool modal) {
    const QStringList paths = co_await runDialogForAll(created, modal);
    std::optional<QString> path;
    if (!paths.isEmpty()) {
        path = paths.first();
    }
    co_return path;
}

// The caller must pass the dialog on to runDialog or runDialogForAll, which release it.
QFileDialog* makeDialog(const QString& title, bool useNative) {
    auto* dialog = new QFileDialog(nullptr, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog, !useNative);
    return dialog;
}

// Qt's own dialog and the Windows dialog add the default suffix before asking whether to replace a
// file. Other native dialogs ask about the name as typed, and Qt adds the suffix only afterwards,
// so there the suffix is left to the caller, which can then ask about the final name itself.
bool suffixCoveredByQuestion(const QFileDialog& dialog) {
#if defined(Q_OS_WIN)
    (void)dialog;
    return true;
#else
    // Relies on makeDialog having set this option already.
    return dialog.testOption(QFileDialog::DontUseNativeDialog);
#endif
}

} // namespace

QString FileFilter::nameFilter() const {
    // The label "Images" with *.png and *.jpg gives "Images (*.png *.jpg)", the form in which
    // QFileDialog finds the patterns between the brackets.
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QtFileDialogs::QtFileDialogs(bool useNative)
    : m_useNative(useNative) {}

// The request is taken by value, here and in the methods below, so that the coroutine owns it
// across suspension even if the caller's object is gone.
QCoro::Task<std::optional<QString>> QtFileDialogs::openFile(OpenFileRequest request) {
    QFileDialog* dialog = makeDialog(request.title, m_useNative);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(nameFilters(request.filters));
    co_return co_await runDialog(dialog, request.modal);
}

QCoro::Task<QStringList> QtFileDialogs::openFiles(OpenFileRequest request) {
    QFileDialog* dialog = makeDialog(request.title, m_useNative);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilters(nameFilters(request.filters));
    co_return co_await runDialogForAll(dialog, request.modal);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(SaveFileRequest request) {
    QFileDialog* dialog = makeDialog(request.title, m_useNative);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Accepts a name that does not exist yet, which the existing-file modes would refuse.
    dialog->setFileMode(QFileDialog::AnyFile);
    // The option is phrased the other way round from the request, hence the negation.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog->setNameFilters(nameFilters(request.filters));
    if (suffixCoveredByQuestion(*dialog)) {
        // Where this is skipped, the path comes back without the suffix and the caller has to
        // complete it.
        dialog->setDefaultSuffix(request.defaultSuffix);
    }
    if (!request.initialFolder.isEmpty()) {
        // Set before the proposed name, so that the name is selected within this folder.
        dialog->setDirectory(request.initialFolder);
    }
    if (!request.proposedName.isEmpty()) {
        dialog->selectFile(request.proposedName);
    }
    co_return co_await runDialog(dialog, request.modal);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::selectFolder(FolderRequest request) {
    QFileDialog* dialog = makeDialog(request.title, m_useNative);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    if (!request.initialFolder.isEmpty()) {
        dialog->setDirectory(request.initialFolder);
    }
    co_return co_await runDialog(dialog, request.modal);
}

// Handed out as a shared pointer, so a caller that holds it keeps its dialogs alive when
// setInstance swaps them.
std::shared_ptr<FileDialogs> FileDialogs::instance() {
    return current();
}

void FileDialogs::setInstance(std::shared_ptr<FileDialogs> dialogs) {
    current() = dialogs ? std::move(dialogs) : std::make_shared<QtFileDialogs>();
}

} // namespace dormelo
