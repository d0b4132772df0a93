// What the host saw plugins do, for the plugin validator and the tests; nothing in the game changes
// because of it. Whatever happens without end is kept as its latest entries and a running count,
// so a host that plays for hours holds as much as one that played for a minute.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

namespace travenor::sim {

// The latest entries of a record, oldest first, and how many there were in all.
class RecentEntries {
public:
    static constexpr std::size_t kKept = 1000;

    void add(std::string entry) {
        ++total_;
        latest_.push_back(std::move(entry));
        if (latest_.size() > kKept) latest_.pop_front();
    }
    void clear() { latest_.clear(); }  // the count goes on
    const std::deque<std::string>& latest() const { return latest_; }
    long total() const { return total_; }

private:
    std::deque<std::string> latest_;
    long total_ = 0;
};

// What a sound plugin never does; the validator compares these counts before and after each step.
struct Faults {
    long nonFiniteLines = 0;     // DrawLine with a coordinate that is not finite
    long projectedBehind = 0;    // ProjectF of a point at or behind the camera
    long staleActorUses = 0;     // an actor read or moved through a handle whose object is gone
    long objectsLeftAlive = 0;   // a plugin object still alive after its module's deleteMe
};

// Told around every call the game makes into a plugin's callback: the validator leaves a breadcrumb
// before each one and times it.
class PluginCallWatch {
public:
    virtual ~PluginCallWatch() = default;
    virtual void entering(std::uintptr_t owner, const char* kind, const std::string& detail) = 0;
    virtual void left() = 0;
};

class WatchedCall {
public:
    WatchedCall(PluginCallWatch* watch, std::uintptr_t owner, const char* kind, const std::string& detail) : watch_(watch) {
        if (watch_) watch_->entering(owner, kind, detail);
    }
    ~WatchedCall() {
        if (watch_) watch_->left();
    }
    WatchedCall(const WatchedCall&) = delete;
    WatchedCall& operator=(const WatchedCall&) = delete;

private:
    PluginCallWatch* watch_;
};

struct Observations : Faults {
    RecentEntries issued;          // console lines plugins queued
    RecentEntries registrations;   // "PLUGIN: WHAT ARGUMENTS" for every hook, timer, command and variable
    PluginCallWatch* watch = nullptr;
};

}  // namespace travenor::sim
