#include "sim/Registry.h"

#include <unordered_map>

namespace travenor::sim {
namespace {

std::unordered_map<std::uintptr_t, Object*>& Objects() {
    static std::unordered_map<std::uintptr_t, Object*> objects;
    return objects;
}

// Addresses look like heap addresses but come from a counter, so none is ever handed out twice.
std::uintptr_t NextAddress() {
    static std::uintptr_t next = 0x00001f4000000000;
    next += 0x2c0;
    return next;
}

}  // namespace

Object::Object(Kind kind) : kind_(kind), address_(NextAddress()) { Objects()[address_] = this; }

Object::~Object() { Objects().erase(address_); }

Object* FindObject(std::uintptr_t address) {
    if (address == 0) return nullptr;
    auto& objects = Objects();
    auto it = objects.find(address);
    return it == objects.end() ? nullptr : it->second;
}

}  // namespace travenor::sim
