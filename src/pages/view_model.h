// How QML shows a state holder. A page's view-model derives from ViewModelOf<Holder>: QML creates it,
// and once its properties are set it builds its holder from the repositories of its engine (setUp).
// The base binds the holder, closes it with the page, and starts its operations without waiting.
#pragma once

#include "core/cubit_binding.h"
#include "core/fire_and_forget.h"
#include "core/state_kinds.h"
#include "repositories/repository_registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>
#include <memory>
#include <utility>
#include <variant>

namespace dormelo {

class ViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS

public:
    using QObject::QObject;

    void classBegin() override {}
    void componentComplete() override;

signals:
    // Every state the holder publishes; the typed properties read from it.
    void stateChanged();

protected:
    [[nodiscard]] virtual bool bound() const = 0;
    // Builds and binds the holder; not called when a C++ owner bound one already.
    virtual void setUp(RepositoryRegistry& registry) = 0;
};

template <typename C>
class ViewModelOf : public ViewModel {
public:
    using State = typename C::StateType;

    using ViewModel::ViewModel;

    // Shows this holder from now on; the previous one is closed. Tests and C++ owners call it
    // before the view-model is complete; setUp calls it otherwise.
    void bindCubit(std::shared_ptr<C> cubit) {
        m_cubit.bind(std::move(cubit), [this] { onState(); });
        onBound();
        onState();
    }
    [[nodiscard]] const std::shared_ptr<C>& cubit() const { return m_cubit.get(); }

protected:
    [[nodiscard]] bool bound() const override { return static_cast<bool>(m_cubit); }

    // The holder's state; before a holder is bound, the first alternative, as a new holder starts.
    [[nodiscard]] const State& state() const {
        static const State initial{};
        return m_cubit ? m_cubit->state() : initial;
    }
    template <typename S>
    [[nodiscard]] const S* as() const {
        return std::get_if<S>(&state());
    }
    // A field of the alternative S; its empty value while another alternative is shown.
    template <typename S, typename T>
    [[nodiscard]] T field(T S::*member) const {
        const S* shown = as<S>();
        return shown ? shown->*member : T{};
    }
    // The alternative shown now, as the value that Kinds (a StateKinds list) ties to its type.
    template <typename Kinds>
    [[nodiscard]] typename Kinds::Kind alternative() const {
        return Kinds::of(state());
    }

    // An operation of the holder, started without waiting; nothing while no holder is bound.
    template <typename... Params, typename... Args>
    void start(QCoro::Task<void> (C::*operation)(Params...), Args&&... args) {
        if (m_cubit) {
            fireAndForget((m_cubit.get().get()->*operation)(std::forward<Args>(args)...));
        }
    }
    template <typename... Params, typename... Args>
    void call(void (C::*operation)(Params...), Args&&... args) {
        if (m_cubit) {
            (m_cubit.get().get()->*operation)(std::forward<Args>(args)...);
        }
    }

    virtual void onState() { emit stateChanged(); }
    // A holder was bound: where a view-model listens to more of it than its state.
    virtual void onBound() {}

private:
    CubitBinding<C> m_cubit;
};

// The base a page's view-model names: `class LoginViewModel : public DORMELO_VIEW_MODEL(LoginCubit)`.
// moc and the QML tools see ViewModel, the QObject beneath; the template adds no meta-object.
#ifdef Q_MOC_RUN
#define DORMELO_VIEW_MODEL(Holder) dormelo::ViewModel
#else
#define DORMELO_VIEW_MODEL(Holder) ViewModelOf<Holder>
#endif

// A path as the physician reads it, with the platform's separators: C:\Daten where the dialogs
// give C:/Daten. Only for showing; paths are kept and stored as they came.
[[nodiscard]] QString displayedPath(const QString& path);

} // namespace dormelo
