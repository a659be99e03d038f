// How QML shows a state holder. A page's view-model derives from ViewModel and keeps its holder in a
// HeldCubit member: QML creates the view-model, and once its properties are set it builds its holder
// from the repositories of its engine (setUp). Its enumeration of the holder's states (Kind, Screen)
// has one value for each, tied to the state's type by a StateKinds list: the variant's order does
// not matter.
// A view-model names the base with its namespace, `public dormelo::ViewModel`: the QML type
// registration finds a base only by the name as written.
#pragma once

#include "core/cubit_binding.h"
#include "core/fire_and_forget.h"
#include "core/per_engine.h"
#include "core/state_kinds.h"
#include "repositories/repository_registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqml.h>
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
    // Builds and binds the holder of a view-model that QML creates. One that its C++ owner makes
    // over a holder (ContainerViewModel, MainAppViewModel) is never completed by QML.
    virtual void setUp(RepositoryRegistry& /*registry*/) {}
    // Every state the holder publishes, and once when a holder is bound.
    virtual void onState() { emit stateChanged(); }

private:
    template <typename C>
    friend class HeldCubit;
};

// The state holder a view-model shows, kept as its member: binds it, closes it with the
// view-model, reads its state and starts its operations without waiting.
template <typename C>
class HeldCubit {
public:
    using State = typename C::StateType;

    explicit HeldCubit(ViewModel* owner)
        : m_owner(owner) {}

    // Shows this holder from now on; the previous one (setUp's, say, where a test brings its own)
    // is closed.
    void bind(std::shared_ptr<C> cubit) { take(std::move(cubit), false); }
    // The same for a holder that another owner keeps and closes: it outlives this view-model.
    void borrow(std::shared_ptr<C> cubit) { take(std::move(cubit), true); }
    [[nodiscard]] const std::shared_ptr<C>& get() const { return m_cubit.get(); }
    [[nodiscard]] explicit operator bool() const { return static_cast<bool>(m_cubit); }
    C* operator->() const { return m_cubit.get().get(); }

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

    // An operation of the holder, started without waiting; nothing while no holder is bound.
    template <typename... Params, typename... Args>
    void start(QCoro::Task<void> (C::*operation)(Params...), Args&&... args) const {
        if (m_cubit) {
            fireAndForget((m_cubit.get().get()->*operation)(std::forward<Args>(args)...));
        }
    }
    template <typename... Params, typename... Args>
    void call(void (C::*operation)(Params...), Args&&... args) const {
        if (m_cubit) {
            (m_cubit.get().get()->*operation)(std::forward<Args>(args)...);
        }
    }

private:
    void take(std::shared_ptr<C> cubit, bool borrowed) {
        m_cubit.bind(
            std::move(cubit), [owner = m_owner] { owner->onState(); }, borrowed);
        m_owner->onState();
    }

    ViewModel* m_owner;
    CubitBinding<C> m_cubit;
};

// QML's RepositoryRegistry: the registry attached to the engine (PerEngine), owned by the window.
struct RepositoryRegistrySingleton {
    Q_GADGET
    QML_FOREIGN(dormelo::RepositoryRegistry)
    QML_NAMED_ELEMENT(RepositoryRegistry)
    QML_SINGLETON

public:
    static RepositoryRegistry* create(QQmlEngine* engine, QJSEngine* /*scriptEngine*/) {
        return PerEngine<RepositoryRegistry>::of(engine);
    }
};

// A path as the physician reads it, with the platform's separators: C:\Daten where the dialogs
// give C:/Daten. Only for showing; paths are kept and stored as they came.
[[nodiscard]] QString displayedPath(const QString& path);

} // namespace dormelo
