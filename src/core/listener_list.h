// Callbacks kept by id and called in the order they were added. A callback may add or remove
// callbacks, itself included, while they are being called; one removed meanwhile is not called.
#pragma once

#include <functional>
#include <map>
#include <utility>

namespace dormelo {

template <typename... Args>
class ListenerList {
public:
    using Listener = std::function<void(const Args&...)>;

    // Returns the id for remove().
    int add(Listener listener) {
        const int id = ++m_nextId;
        m_listeners.emplace(id, std::move(listener));
        return id;
    }
    void remove(int id) { m_listeners.erase(id); }
    void clear() { m_listeners.clear(); }

    void notify(const Args&... args) {
        // Walk over a copy: the callbacks may change the list.
        const auto listeners = m_listeners;
        for (const auto& [id, listener] : listeners) {
            if (m_listeners.contains(id)) {
                listener(args...);
            }
        }
    }

private:
    int m_nextId = 0;
    std::map<int, Listener> m_listeners;
};

} // namespace dormelo
