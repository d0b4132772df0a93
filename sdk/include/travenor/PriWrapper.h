// Players' replication-info objects and the host's string wrapper.
#pragma once
#include <cstdint>
#include <string>

#include "travenor/ActorWrapper.h"
#include "travenor/Export.h"

class TRAVENOR_API UnrealStringWrapper {
public:
    explicit UnrealStringWrapper(std::uintptr_t address = 0) noexcept : memory_address(address) {}

    std::uintptr_t memory_address;

    bool IsNull() const;                           // true unless a live string stands behind the address
    std::string ToString() const;                  // the text; empty when null
};

class TRAVENOR_API PlayerReplicationInfoWrapper : public ActorWrapper {
public:
    explicit PlayerReplicationInfoWrapper(std::uintptr_t address = 0) noexcept : ActorWrapper(address) {}

    bool IsNull() const;                           // true unless a live player stands behind the address
    explicit operator bool() const { return !IsNull(); }
    UnrealStringWrapper GetPlayerName() const;     // the player's name; null when the player has none
};

class TRAVENOR_API PriWrapper : public PlayerReplicationInfoWrapper {
public:
    explicit PriWrapper(std::uintptr_t address = 0) noexcept : PlayerReplicationInfoWrapper(address) {}
};
