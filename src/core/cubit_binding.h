// Ties a state holder to the QObject that shows it: owns the holder, forwards every published
// state to a callback, and on destruction stops listening and closes the holder, so whatever a
// still-running operation publishes afterwards is dropped. A holder that another owner keeps
// (borrowed) is only no longer listened to; that owner closes it.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace dormelo {

template <typename C>
class CubitBinding {
public:
    CubitBinding() = default;
    CubitBinding(const CubitBinding&) = delete;
    CubitBinding& operator=(const CubitBinding&) = delete;
    ~CubitBinding() { reset(); }

    void bind(std::shared_ptr<C> cubit, std::function<void()> onChange, bool borrowed = false) {
        reset();
        m_cubit = std::move(cubit);
        m_borrowed = borrowed;
        m_listenerId = m_cubit->listen([onChange = std::move(onChange)](const auto&) { onChange(); });
    }

    void reset() {
        if (m_cubit) {
            m_cubit->unlisten(m_listenerId);
            if (!m_borrowed) {
                m_cubit->close();
            }
            m_cubit.reset();
        }
    }

    [[nodiscard]] explicit operator bool() const { return m_cubit != nullptr; }
    [[nodiscard]] const std::shared_ptr<C>& get() const { return m_cubit; }
    C* operator->() const { return m_cubit.get(); }

private:
    std::shared_ptr<C> m_cubit;
    int m_listenerId = 0;
    bool m_borrowed = false;
};

} // namespace dormelo
