#include "sim/Registry.h"

#include <unordered_map>

namespace travenor::sim {
namespace {

// Never destroyed: objects held by other static storage may still go at exit, after it would have.
std::unordered_map<std::uintptr_t, Object*>& Objects() {
    static auto* objects = new std::unordered_map<std::uintptr_t, Object*>();
    return *objects;
}

// Wrappers look the same few objects up again and again (every call of a hook, every line of a
// frame): a small direct-mapped cache in front of the map. Entries go when their object goes.
struct CacheEntry { std::uintptr_t address; Object* object; };
CacheEntry cache[64];
std::size_t Slot(std::uintptr_t address) { return (address / 0x2c0) & 63; }

// Addresses look like heap addresses but come from a counter, so none is ever handed out twice.
std::uintptr_t NextAddress() {
    static std::uintptr_t next = 0x00001f4000000000;
    next += 0x2c0;
    return next;
}

}  // namespace

Object::Object(Kind kind) : kind_(kind), address_(NextAddress()) { Objects()[address_] = this; }

Object::~Object() {
    Objects().erase(address_);
    CacheEntry& entry = cache[Slot(address_)];
    if (entry.address == address_) entry = {0, nullptr};
}

Object* FindObject(std::uintptr_t address) {
    if (address == 0) return nullptr;
    CacheEntry& entry = cache[Slot(address)];
    if (entry.address == address) return entry.object;
    auto& objects = Objects();
    auto it = objects.find(address);
    if (it == objects.end()) return nullptr;
    entry = {address, it->second};
    return it->second;
}

}  // namespace travenor::sim
