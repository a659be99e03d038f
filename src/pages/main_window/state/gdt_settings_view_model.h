// QML's view of GdtSettingsCubit: the form's fields, what keeps it from being stored, and whether
// it was stored.
#pragma once

#include "pages/main_window/state/gdt_settings_cubit.h"
#include "pages/view_model.h"

namespace dormelo {

// Lets QML edit single fields although the cubit takes the settings only as a whole: a setter
// copies the present settings, changes one member and sends the copy to edit. The two folders have
// no setter; QML picks them in a dialog or clears them. Edits live in the form's state until save
// stores them.
class GdtSettingsViewModel : public dormelo::ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // As the physician reads it (the platform's separators), "" when none is set.
    Q_PROPERTY(QString exchangeFolder READ exchangeFolder NOTIFY stateChanged)
    // Where handed-over spreadsheets go, as shown; "" for the default export folder.
    Q_PROPERTY(QString spreadsheetFolder READ spreadsheetFolder NOTIFY stateChanged)
    Q_PROPERTY(QString toolId READ toolId WRITE setToolId NOTIFY stateChanged)
    Q_PROPERTY(QString pvsId READ pvsId WRITE setPvsId NOTIFY stateChanged)
    Q_PROPERTY(QString toolAbbreviation READ toolAbbreviation WRITE setToolAbbreviation NOTIFY stateChanged)
    Q_PROPERTY(QString pvsAbbreviation READ pvsAbbreviation WRITE setPvsAbbreviation NOTIFY stateChanged)
    // Results without a set named in the request: ISO 8859-1 ("ANSI", 3) instead of code page 437 (2).
    Q_PROPERTY(bool ansiResults READ ansiResults WRITE setAnsiResults NOTIFY stateChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY stateChanged)
    Q_PROPERTY(bool saved READ saved NOTIFY stateChanged)

public:
    // Takes a ready cubit and, unlike setUp, does not start load. A newly built cubit stays in the
    // loading state until its load is called.
    void bindCubit(std::shared_ptr<GdtSettingsCubit> cubit) { m_cubit.bind(std::move(cubit)); }

    [[nodiscard]] bool loading() const { return m_cubit.as<GdtSettingsLoading>() != nullptr; }
    // Meant for display: the text can differ from the stored path in its separators.
    [[nodiscard]] QString exchangeFolder() const { return displayedPath(settings().exchangeFolder); }
    [[nodiscard]] QString spreadsheetFolder() const { return displayedPath(settings().spreadsheetFolder); }
    [[nodiscard]] QString toolId() const { return settings().toolId; }
    [[nodiscard]] QString pvsId() const { return settings().pvsId; }
    [[nodiscard]] QString toolAbbreviation() const { return settings().toolAbbreviation; }
    [[nodiscard]] QString pvsAbbreviation() const { return settings().pvsAbbreviation; }
    // Reads false for any set other than ISO 8859-1, while writing false always chooses code page
    // 437.
    [[nodiscard]] bool ansiResults() const { return settings().resultCharset == gdt::Charset::iso8859_1; }
    [[nodiscard]] QString problem() const { return m_cubit.field(&GdtSettingsForm::problem); }
    // True only in the form published after storing; the next edit publishes one where it is false
    // again.
    [[nodiscard]] bool saved() const { return m_cubit.field(&GdtSettingsForm::saved); }

    void setToolId(const QString& value) { edited(&GdtSettings::toolId, value); }
    void setPvsId(const QString& value) { edited(&GdtSettings::pvsId, value); }
    void setToolAbbreviation(const QString& value) { edited(&GdtSettings::toolAbbreviation, value); }
    void setPvsAbbreviation(const QString& value) { edited(&GdtSettings::pvsAbbreviation, value); }
    void setAnsiResults(bool ansi) {
        edited(&GdtSettings::resultCharset, ansi ? gdt::Charset::iso8859_1 : gdt::Charset::cp437);
    }

    Q_INVOKABLE void selectFolder() { m_cubit.start(&GdtSettingsCubit::selectFolder); }
    // Switches the connection off: without a folder the tool works alone.
    Q_INVOKABLE void clearFolder() { edited(&GdtSettings::exchangeFolder, QString()); }
    Q_INVOKABLE void selectSpreadsheetFolder() { m_cubit.start(&GdtSettingsCubit::selectSpreadsheetFolder); }
    // save() does not look for an empty folder on disk, so a cleared one can be stored.
    Q_INVOKABLE void clearSpreadsheetFolder() { edited(&GdtSettings::spreadsheetFolder, QString()); }
    Q_INVOKABLE void save() { m_cubit.start(&GdtSettingsCubit::save); }

protected:
    // Binding comes first, as load runs on the bound cubit and its result replaces the loading
    // state with the form.
    void setUp(RepositoryRegistry& registry) override {
        m_cubit.bind(
            std::make_shared<GdtSettingsCubit>(registry.gdtSettingsRepository(), registry.fileDialogs()));
        m_cubit.start(&GdtSettingsCubit::load);
    }

private:
    // Returned by value, so edited() can change its copy without touching the state.
    [[nodiscard]] GdtSettings settings() const { return m_cubit.field(&GdtSettingsForm::settings); }

    // T is deduced from the member and from the value, so both must have exactly the same type;
    // this is why the clear methods pass a QString() and not a literal.
    template <typename T>
    void edited(T GdtSettings::*member, const T& value) {
        GdtSettings changed = settings();
        // A value equal to the present one is not sent. Otherwise a control writing back the text
        // it was just given would publish a fresh form and wipe the problem that save() had
        // reported.
        if (changed.*member != value) {
            changed.*member = value;
            m_cubit.call(&GdtSettingsCubit::edit, std::move(changed));
        }
    }

    HeldCubit<GdtSettingsCubit> m_cubit{this};
};

} // namespace dormelo
