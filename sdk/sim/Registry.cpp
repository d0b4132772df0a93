#include "sim/Registry.h"

#include <stdexcept>

#include "sim/SlotTable.h"

namespace travenor::sim {
namespace slots {

// Never destroyed: objects held by other static storage may still go at exit, after it would have.
// Constant-initialised, so objects made during any other static initialisation find it ready.
constinit Table* table = nullptr;

}  // namespace slots

using namespace slots;

namespace {

Table& Objects() {
    if (!table) table = new Table();
    return *table;
}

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

Object* FindObject(std::uintptr_t address) {
    const Slot* slot = LiveSlot(address);
    return slot ? slot->object : nullptr;
}

Object* FindObject(std::uintptr_t address, Kind kind) {
    const Slot* slot = LiveSlot(address);
    return slot && slot->kind == kind ? slot->object : nullptr;
}

}  // namespace travenor::sim
