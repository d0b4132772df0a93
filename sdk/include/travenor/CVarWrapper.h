// Console variables and the console-variable manager a plugin is handed at load.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "travenor/Export.h"

class TRAVENOR_API CVarWrapper {
public:
    using ValueChanged = std::function<void(std::string oldValue, CVarWrapper cvar)>;

    explicit CVarWrapper(std::uintptr_t address = 0, std::uintptr_t session = 0) noexcept
        : memory_address(address), session(session) {}

    std::uintptr_t memory_address;                 // address of the variable
    std::uintptr_t session;                        // plugin session that looked it up; owns what it registers

    bool IsNull() const;                           // true unless the variable still exists
    explicit operator bool() const { return !IsNull(); }
    std::string getCVarName() const;               // the variable's name
    std::string getStringValue() const;            // current value as text
    void setValue(std::string value);              // store a value; listeners run before it returns
    void addOnValueChanged(ValueChanged listener); // run listener on every later change
    void bindTo(std::shared_ptr<int> target);      // keep *target in step with the value
};

class TRAVENOR_API CVarManagerWrapper {
public:
    using Notifier = std::function<void(std::vector<std::string> arguments)>;

    explicit CVarManagerWrapper(std::uintptr_t session = 0) noexcept : memory_address(session) {}

    std::uintptr_t memory_address;                 // the plugin session this manager registers for

    void registerNotifier(std::string command, Notifier notifier, std::string description,
                          unsigned char permissions);          // a console command; arguments include its name
    CVarWrapper registerCvar(std::string name, std::string defaultValue,
                             std::string description = "");    // create a variable (or find the existing one)
    CVarWrapper getCvar(std::string name);         // a variable by name; tests false when unregistered
    void log(std::string text);                    // one line on the host console
    void executeCommand(std::string command, bool log = true);  // queue a console line for the next tick
};
