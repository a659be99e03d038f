// The C++-owned object that QML reaches as a singleton, one for each engine: its owner attaches it
// to an engine, and the singleton's create() returns it. Kept by engine, not under a property name,
// so that tests can run engines side by side, each with objects of its own.
#pragma once

#include <QJSEngine>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <map>

namespace dormelo {

template <typename T>
class PerEngine {
public:
    // The object stays owned by its creator; it is forgotten when the engine goes.
    static void attach(QQmlEngine& engine, T& object) {
        if (table().insert_or_assign(&engine, &object).second) {
            QObject::connect(&engine, &QObject::destroyed, [key = &engine] { table().erase(key); });
        }
    }
    // The object attached to the engine, marked as C++-owned for QML; null when there is none.
    [[nodiscard]] static T* of(const QQmlEngine* engine) {
        const auto found = table().find(engine);
        T* object = found == table().end() ? nullptr : found->second.data();
        if (object != nullptr) {
            QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        }
        return object;
    }

private:
    static std::map<const QQmlEngine*, QPointer<T>>& table() {
        static std::map<const QQmlEngine*, QPointer<T>> attached;
        return attached;
    }
};

} // namespace dormelo
