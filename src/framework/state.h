#pragma once
// Managed state: one object per type, registered while the application is built and looked
// up by type from any thread afterwards. The registry itself is written only before the
// loop starts; lookups afterwards are reads under a shared lock. The objects guard their
// own fields.
#include <any>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "base/fatal.h"
#include "framework/type_name.h"

namespace pinnacove::framework {

class StateRegistry {
public:
    // Registers `value` for T; a second registration of the same type is refused (false)
    // and the first one stays.
    template <class T>
    bool Manage(std::shared_ptr<T> value) {
        std::unique_lock lock(m_mutex);
        return m_states.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(value))).second;
    }

    template <class T>
    bool Has() const {
        std::shared_lock lock(m_mutex);
        return m_states.count(std::type_index(typeid(T))) != 0;
    }

    // The object registered for T. An unregistered type is a programming error: the
    // process stops with a message naming the type.
    template <class T>
    T& Get() const {
        std::shared_lock lock(m_mutex);
        const auto it = m_states.find(std::type_index(typeid(T)));
        if (it == m_states.end()) {
            FatalError("state not managed for type `" + std::string(TypeName<T>()) +
                       "`; register it with the application builder before looking it up");
        }
        return *static_cast<T*>(it->second.get());
    }

    template <class T>
    std::shared_ptr<T> Shared() const {
        std::shared_lock lock(m_mutex);
        const auto it = m_states.find(std::type_index(typeid(T)));
        if (it == m_states.end()) return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

private:
    mutable std::shared_mutex m_mutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_states;
};

}  // namespace pinnacove::framework
