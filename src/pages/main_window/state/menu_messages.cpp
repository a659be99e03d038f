/*
 * Turns the menu's message types and failure codes into the German text the physician reads, and
 * ties each message to the action its confirmation starts. MenuCubit::confirm() looks up the shown
 * type through _selectMessage and runs the onConfirm it finds, so the table here decides behaviour
 * as well as wording. The reasonOf overloads supply the separate reason string that MenuCubit puts
 * into a MenuMessage when storing keys or writing a file fails. Nothing here keeps state: the same
 * input gives the same result.
 */
#include "pages/main_window/state/menu_messages.h"

#include "core/errors.h"

namespace dormelo {
namespace {

using Action = MenuMessageCallback::Action;

// The literals contain umlauts, which take two bytes each in UTF-8; reading them as Latin-1 would
// show two wrong characters for each one.
QString t(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Without a confirmLabel the message carries no button text of its own. onConfirm is what a yes
// starts; cancel() goes back() whatever is set here.
MenuMessageCallback question(const char* text, std::optional<QString> confirmLabel, Action onConfirm) {
    return MenuMessageCallback{t("Achtung!"), t(text), std::move(confirmLabel), true, false, onConfirm};
}

// Reports something already finished, so confirming only goes back() to the plain loaded state,
// the same as cancelling.
MenuMessageCallback outcome(const char* title, const char* text) {
    return MenuMessageCallback{t(title), t(text), std::nullopt, false, false, Action::back};
}

} // namespace

MenuMessageCallback _selectMessage(MenuMessageType messageType) {
    switch (messageType) {
    case MenuMessageType::generateOverride:
        return question("Es ist bereits ein Schlüsselpaar vorhanden. Wollen Sie wirklich überschreiben?\n"
                        "(Alte Schlüssel können nicht wiederhergestellt werden)",
                        t("Schlüsselpaar überschreiben"), Action::generateKeys);
    // Confirming gets past the account key check in _generateKeys, because that check runs only
    // without an answer. It does not permit replacing a stored private key: if one exists by then,
    // generateOverride is asked next.
    case MenuMessageType::recommendImport:
        return question(
            "Es befindet sich bereits ein Schlüssel in der Datenbank. Wollen Sie wirklich ein neues "
            "Schlüsselpaar anlegen?\nÜberschriebene Schlüssel können nicht wiederhergestellt "
            "werden!Alternativ könnten Sie ein Schlüsselpaar aus einem Backup importieren.\n",
            t("Neues Schlüsselpaar generieren"), Action::generateKeys);
    case MenuMessageType::generateDone: {
        MenuMessageCallback done = outcome("Abgeschlossen!", "Neue Schlüssel erfolgreich erstellt.");
        done.hideCancel = true;
        return done;
    }
    case MenuMessageType::noKeys:
        return question("Es sind keine Schlüssel vorhanden. Neue Schlüssel erstellen?", std::nullopt,
                        Action::generateKeys);
    case MenuMessageType::exportDone:
        return outcome("Abgeschlossen!", "Schlüssel wurden erfolgreich exportiert.");
    case MenuMessageType::importOverride:
        return question("Es sind bereits Schlüssel vorhanden. Dennoch importieren? \n"
                        "(Kann nicht wiederhergestellt werden!)",
                        std::nullopt, Action::importKeys);
    case MenuMessageType::importFailed:
        return outcome("Fehler!", "Schlüssel konnten nicht importiert werden.");
    case MenuMessageType::importDone:
        return outcome("Abgeschlossen!", "Schlüssel wurden erfolgreich importiert.");
    // Confirming replaces the account's public key with that of the stored pair; the local pair
    // stays as it is. MenuCubit::load() raises this message too, so it can appear without a
    // preceding import.
    case MenuMessageType::importKeyMismatchOnline:
        return question("Die importierten Schlüssel stimmen nicht mit denen in der Datenbank überein.\n"
                        "Wollen Sie die Schlüssel in der Datenbank wirklich überschreiben?\n"
                        "Überschriebene Schlüssel können nicht wiederhergestellt werden!\n"
                        "Alternativ könnten Sie ein Schlüsselpaar aus einem anderen Backup importieren.\n",
                        t("Datenbankeintrag überschreiben"), Action::uploadKeys);
    case MenuMessageType::recommendGenerate:
        return question(
            "Sie haben noch kein Schlüsselpaar angelegt.\n"
            "Möchten Sie ein neues Schlüsselpaar anlegen?\n"
            "Alternativ könnten Sie über das Menü ein Schlüsselpaar aus einem Backup importieren.\n",
            t("Schlüsselpaar anlegen"), Action::generateKeys);
    case MenuMessageType::handoutCreated:
        return outcome("Abgeschlossen!", "Patientenanleitung erfolgreich erstellt.");
    case MenuMessageType::keysNotSaved:
        return outcome("Fehler!", "Schlüsselpaar konnte nicht gespeichert werden.");
    case MenuMessageType::exportFailed:
        return outcome("Fehler!", "Schlüssel konnten nicht exportiert werden.");
    case MenuMessageType::handoutFailed:
        return outcome("Fehler!", "Patientenanleitung konnte nicht gespeichert werden.");
    }
    // The switch has no default, so compilers can warn when a new type lacks a case; a value
    // outside the enum ends here instead of yielding an empty dialog.
    throw ArgumentError("unknown menu message type");
}

QString reasonOf(KeySaveFailure failure) {
    switch (failure) {
    case KeySaveFailure::none:
        return {};
    case KeySaveFailure::publicRecord:
        return t("Die Einstellungsdatei des Programms konnte nicht geschrieben werden.");
    case KeySaveFailure::privateRecord:
        return t("Der Schlüsselspeicher des Betriebssystems ist nicht verfügbar oder hat das Speichern "
                 "abgelehnt.");
    }
    throw ArgumentError("unknown key save failure");
}

// The second sentence begins with a space because it is appended directly to the first. With
// privateRecord and previousPairKept set, the key store sentence is followed by the assurance that
// the old pair remains. MenuCubit asks for this only after saved() returned false.
QString reasonOf(const KeySaveResult& result) {
    const QString reason = reasonOf(result.failure);
    return result.previousPairKept ? reason + t(" Ihr bisheriges Schlüsselpaar bleibt erhalten.") : reason;
}

QString reasonOf(FileWriteFailure failure) {
    switch (failure) {
    // An empty reason means there is nothing to explain; MenuCubit compares with none first and
    // asks only for real failures.
    case FileWriteFailure::none:
        return {};
    case FileWriteFailure::folderMissing:
        return t("Der gewählte Ordner existiert nicht.");
    case FileWriteFailure::isFolder:
        return t("Unter diesem Namen liegt bereits ein Ordner.");
    case FileWriteFailure::accessDenied:
        return t("In diesem Ordner dürfen keine Dateien gespeichert werden.");
    case FileWriteFailure::diskFull:
        return t("Auf dem Datenträger ist nicht genug Speicherplatz frei.");
    case FileWriteFailure::inUse:
        return t(
            "Die Datei ist in einem anderen Programm geöffnet. Bitte schließen Sie sie und versuchen Sie es "
            "erneut.");
    case FileWriteFailure::other:
        return t("Die Datei konnte nicht auf den Datenträger geschrieben werden.");
    }
    throw ArgumentError("unknown file write failure");
}

} // namespace dormelo
