// Every simulated game object registers under an address of its own, and wrappers find objects
// only through this registry: an address is never dereferenced unless it names a live object.
// Addresses are never reused, so a handle kept from an earlier object can never name a new one.
#pragma once
#include <cstdint>

#include "travenor/Export.h"

namespace travenor::sim {

enum class Kind : std::uint8_t {
    Session, Server, Ball, Car, Camera, Player, PlayerName, Playlist, CVar, Canvas, PluginManager
};

class TRAVENOR_API Object {
public:
    explicit Object(Kind kind);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Kind kind() const { return kind_; }
    std::uintptr_t address() const { return address_; }

private:
    Kind kind_;
    std::uintptr_t address_;
};

TRAVENOR_API Object* FindObject(std::uintptr_t address);             // null when nothing lives there
TRAVENOR_API Object* FindObject(std::uintptr_t address, Kind kind);  // null unless a live one of that kind

template <class T> T* Find(std::uintptr_t address) { return static_cast<T*>(FindObject(address, T::kKind)); }

}  // namespace travenor::sim
