// Runs one test in a child process of its own, so that a plugin that crashes, hangs, floods, hoards
// memory, forks or fakes a result fails that test and never takes the validator down. Everything
// about processes lives here (POSIX); a Windows counterpart replaces this file alone.
#pragma once
#include <string>
#include <vector>

#include "validator/ValidatorTest.h"

namespace travenor::validator {

struct IsolatedRun {
    Outcome outcome;
    std::vector<std::string> backtrace;  // of a crash or hang, innermost first, with function names
    bool interrupted = false;            // Ctrl-C: the test was ended and its sandbox removed
};

// What a test's process may hold and write.
inline constexpr long kMemoryLimitMiB = 2048;
inline constexpr long kOutputLimitMiB = 8;
inline constexpr long kFileSizeLimitMiB = 256;

// Ctrl-C and termination end the running test's processes and sandbox, not the validator at once;
// helpers a plugin forks are the validator's to end when their parent goes.
void TakeChargeOfInterruptsAndOrphans();

IsolatedRun RunIsolated(const ValidatorTest& test, RunContext context, int timeLimitSeconds);

}  // namespace travenor::validator
