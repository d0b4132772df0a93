#include "sim/Registry.h"

#include <stdexcept>
#include <vector>

namespace travenor::sim {
namespace {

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

// Never destroyed: objects held by other static storage may still go at exit, after it would have.
// Constant-initialised, so objects made during any other static initialisation find it ready.
constinit Table* table = nullptr;

Table& Objects() {
    if (!table) table = new Table();
    return *table;
}

std::uintptr_t SlotIndex(std::uintptr_t address) { return ((address - kBase) >> kStrideBits) & kSlotMask; }

std::uintptr_t Register(Object* object) {
    Table& t = Objects();
    std::uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        if (t.slots.size() > kSlotMask) throw std::length_error("too many live game objects");
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    Slot& slot = t.slots[index];
    slot.address = kBase + (((slot.generation << kSlotBits) | index) << kStrideBits);
    slot.object = object;
    slot.kind = object->kind();
    return slot.address;
}

void Unregister(std::uintptr_t address) {
    Table& t = Objects();
    const std::uintptr_t index = SlotIndex(address);
    Slot& slot = t.slots[index];
    slot = {0, nullptr, slot.generation + 1, Kind{}};
    // A slot whose generations are used up is retired rather than wrapped round to an old address.
    if (slot.generation <= kLastGeneration) t.free.push_back(static_cast<std::uint32_t>(index));
}

}  // namespace

Object::Object(Kind kind) : kind_(kind), address_(Register(this)) {}

Object::~Object() { Unregister(address_); }

namespace {

const Slot* LiveSlot(std::uintptr_t address) {
    if (!table || address == 0) return nullptr;
    const std::uintptr_t index = SlotIndex(address);
    if (index >= table->slots.size()) return nullptr;
    const Slot& slot = table->slots[index];
    return slot.address == address ? &slot : nullptr;
}

}  // namespace

Object* FindObject(std::uintptr_t address) {
    const Slot* slot = LiveSlot(address);
    return slot ? slot->object : nullptr;
}

Object* FindObject(std::uintptr_t address, Kind kind) {
    const Slot* slot = LiveSlot(address);
    return slot && slot->kind == kind ? slot->object : nullptr;
}

}  // namespace travenor::sim
