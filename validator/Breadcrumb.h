// What a test's process was doing, kept in memory the validator shares with it, so that a crash or a
// hang can be reported with the step and the plugin callback in progress; and what each call into the
// plugin under test cost.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Observations.h"

namespace travenor::validator {

struct CrashRecord {
    static constexpr int kFrames = 48;
    struct Frame {
        char module[200];
        std::uintptr_t offset;       // from the module's load address, for addr2line
    };
    char step[240];                  // the test's step in progress
    char call[320];                  // the plugin callback in progress, empty between calls
    volatile int signal;             // the signal (on Windows the exception code) that stopped it, once its handler ran
    volatile int frames;             // how many of `frame` the handler filled
    Frame frame[kFrames];
};

// ", in STEP, CALLBACK": where the process was, from what it left in the record.
std::string Whereabouts(const CrashRecord& record);

// The child's record; null in the validator itself, where breadcrumbs go nowhere.
void UseCrashRecord(CrashRecord* record);
CrashRecord* CurrentCrashRecord();

// Leaves the step in progress; cheap enough for every step of a long loop.
void Step(std::string_view what);
// Leaves what the host is doing with the plugin outside its callbacks (loading, unloading); empty
// when it is done.
void InsideHost(std::string_view what);

// The cost of one kind of call: a histogram with 5 % wide bins, so a median needs no list of samples.
class CostFigures {
public:
    void add(std::int64_t nanoseconds);
    [[nodiscard]] long count() const { return count_; }
    [[nodiscard]] std::int64_t median() const;  // nanoseconds, to within 5 %
    [[nodiscard]] std::int64_t worst() const { return worst_; }

private:
    static constexpr int kBins = 480;  // 1.05^480 ns is far beyond any time limit
    long bins_[kBins] = {};
    long count_ = 0;
    std::int64_t worst_ = 0;
};

// Told by the game around every call into a plugin: leaves the callback breadcrumb, and times the
// calls into the plugin under test.
class PluginCalls : public sim::PluginCallWatch {
public:
    void watch(std::string plugin) { plugin_ = std::move(plugin); }
    void entering(std::uintptr_t owner, const char* kind, const std::string& detail) override;
    void left() override;

    const CostFigures& hookCalls() const { return hooks_; }
    std::int64_t drawableNanoseconds() const { return drawableNanoseconds_; }  // running total

private:
    struct Open {
        std::uintptr_t owner;
        const char* kind;
        std::string detail;
        std::chrono::steady_clock::time_point start;
    };
    const std::string& nameOf(std::uintptr_t owner);
    void leaveBreadcrumb();

    std::string plugin_;
    std::vector<Open> open_;
    std::size_t depth_ = 0;
    std::uintptr_t cachedOwner_ = 0;
    std::string cachedName_;
    CostFigures hooks_;
    std::int64_t drawableNanoseconds_ = 0;
};

PluginCalls& ThePluginCalls();  // one per test process

}  // namespace travenor::validator
