#pragma once
// UniqueResource<T, Close>: the one move-only owner of a handle-like value. It calls `Close`
// exactly once for a value it holds, when reset, replaced or destroyed; moving hands the value
// over and leaves the source empty. An empty owner holds T{} (null). Not thread-safe: an owner
// is used from one thread at a time (for windows, the thread that created them).
#include <utility>

namespace pinnacove {

template <class T, auto Close>
class UniqueResource {
public:
    UniqueResource() = default;
    explicit UniqueResource(T value) noexcept : m_value(value) {}
    UniqueResource(UniqueResource&& other) noexcept : m_value(std::exchange(other.m_value, T{})) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.m_value, T{}));
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    ~UniqueResource() { Reset(); }

    T Get() const noexcept { return m_value; }
    explicit operator bool() const noexcept { return m_value != T{}; }
    // Gives the value up without closing it.
    [[nodiscard]] T Release() noexcept { return std::exchange(m_value, T{}); }
    void Reset(T value = T{}) noexcept {
        if (T old = std::exchange(m_value, value); old != T{}) Close(old);
    }
    // For out-parameters: closes what is held and hands out the slot.
    T* Out() noexcept {
        Reset();
        return &m_value;
    }

private:
    T m_value{};
};

}  // namespace pinnacove
