// The registry's slot table, shared by the registry and the wrappers so that the look-up behind
// every wrapper call is compiled into the call itself: the wrappers are the host's hottest path.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/Registry.h"

namespace travenor::sim::slots {

// An address is base + (generation · 2^20 + slot) · 64: its slot in the table is read straight from
// it, and the slot remembers the one address it currently answers to. Freeing a slot moves it to the
// next generation, so a stale address compares unequal and the address is never handed out again.
constexpr std::uintptr_t kBase = 0x00001f4000000000;
constexpr int kStrideBits = 6;
constexpr int kSlotBits = 20;
constexpr std::uintptr_t kSlotMask = (std::uintptr_t{1} << kSlotBits) - 1;
constexpr std::uintptr_t kLastGeneration = (~kBase >> (kStrideBits + kSlotBits)) - 1;

struct Slot {
    std::uintptr_t address = 0;        // 0 while free
    Object* object = nullptr;
    std::uintptr_t generation = 0;
    Kind kind{};                       // kept here so a look-up by kind never touches the object
};

struct Table {
    std::vector<Slot> slots;
    std::vector<std::uint32_t> free;
};

// Null until the first object registers; never destroyed (see Registry.cpp). Only this library
// reads it: hidden from the dynamic linker, it is read directly rather than through its table.
#if defined(__GNUC__) && !defined(_WIN32)
[[gnu::visibility("hidden")]]
#endif
extern Table* table;

inline std::uintptr_t SlotIndex(std::uintptr_t address) { return ((address - kBase) >> kStrideBits) & kSlotMask; }

// Only the slot is read, never the object, until the address is known to name a live one.
inline const Slot* LiveSlot(std::uintptr_t address) {
    if (!table || address == 0) return nullptr;
    const std::uintptr_t index = SlotIndex(address);
    if (index >= table->slots.size()) return nullptr;
    const Slot& slot = table->slots[index];
    return slot.address == address ? &slot : nullptr;
}

template <class T> T* Live(std::uintptr_t address) {
    const Slot* slot = LiveSlot(address);
    return slot && slot->kind == T::kKind ? static_cast<T*>(slot->object) : nullptr;
}

}  // namespace travenor::sim::slots
