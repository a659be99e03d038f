// State-holder base. A holder keeps one immutable state value, publishes a new one only when it
// differs from the current one (the very first publication always goes out), and drops everything
// published after close().
//
// Holders live in a std::shared_ptr. An operation that waits (co_await) first takes
// `auto self = keepAlive();` so the holder outlives the coroutine even when its page goes away;
// whatever it publishes after close() is dropped.
#pragma once

#include "core/listener_list.h"

#include <functional>
#include <memory>
#include <utility>

namespace dormelo {

template <typename Derived, typename State>
class Cubit : public std::enable_shared_from_this<Derived> {
public:
    using StateType = State;
    using Listener = std::function<void(const State&)>;

    explicit Cubit(State initial)
        : m_state(std::move(initial)) {}
    virtual ~Cubit() = default;
    Cubit(const Cubit&) = delete;
    Cubit& operator=(const Cubit&) = delete;

    [[nodiscard]] const State& state() const { return m_state; }
    [[nodiscard]] bool isClosed() const { return m_closed; }

    // Returns an id for unlisten(). Listeners are called synchronously on publication.
    int listen(Listener listener) { return m_listeners.add(std::move(listener)); }
    void unlisten(int id) { m_listeners.remove(id); }

    void close() {
        if (m_closed) {
            return;
        }
        m_closed = true;
        m_listeners.clear();
        onClosed();
    }

protected:
    // Where a holder lets go of what it registered elsewhere (listeners on shared repositories).
    virtual void onClosed() {}

    void publish(State next) {
        if (m_closed) {
            return;
        }
        if (m_published && next == m_state) {
            return;
        }
        m_state = std::move(next);
        m_published = true;
        // A listener that closes the holder clears the list: nobody after it hears of the state.
        m_listeners.notify(m_state);
    }

    [[nodiscard]] std::shared_ptr<Derived> keepAlive() { return this->shared_from_this(); }

private:
    State m_state;
    bool m_closed = false;
    bool m_published = false;
    ListenerList<State> m_listeners;
};

} // namespace dormelo
