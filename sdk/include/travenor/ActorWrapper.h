// Wrappers of game actors. Every wrapper holds the address of the game object behind it as its
// first member; an address that names no live object of the wrapper's kind makes the wrapper test
// false, and its operations then return zero values. Stale addresses are therefore harmless.
#pragma once
#include <cstdint>

#include "travenor/Export.h"
#include "travenor/ValueTypes.h"

class TRAVENOR_API ActorWrapper {
public:
    explicit ActorWrapper(std::uintptr_t address = 0) noexcept : memory_address(address) {}

    std::uintptr_t memory_address;                 // address of the game object, 0 for none

    bool IsNull() const;                           // true when no live actor stands behind the address
    explicit operator bool() const { return !IsNull(); }
    Vector GetLocation() const;                    // world location
    Vector GetVelocity() const;                    // linear velocity, units per second
    void SetVelocity(Vector velocity);             // replaces the linear velocity at once
    Rotator GetRotation() const;                   // orientation
};

class TRAVENOR_API BallWrapper : public ActorWrapper {
public:
    explicit BallWrapper(std::uintptr_t address = 0) noexcept : ActorWrapper(address) {}

    bool IsNull() const;                           // true unless a live ball stands behind the address
    explicit operator bool() const { return !IsNull(); }
    float GetRadius() const;                       // collision radius, world units
};

class TRAVENOR_API CameraWrapper : public ActorWrapper {
public:
    explicit CameraWrapper(std::uintptr_t address = 0) noexcept : ActorWrapper(address) {}

    bool IsNull() const;                           // true unless a live camera stands behind the address
    explicit operator bool() const { return !IsNull(); }
    float GetFOV() const;                          // horizontal field of view, degrees
};
