// Runs one test in a child process of its own, so that a plugin that crashes, hangs, floods, hoards
// memory, starts processes or fakes a result fails that test and never takes the validator down.
#pragma once
#include <string>
#include <vector>

#include "validator/TestProcess.h"
#include "validator/ValidatorTest.h"

namespace travenor::validator {

struct IsolatedRun {
    Outcome outcome;
    std::vector<std::string> backtrace;  // of a crash or hang, innermost first
    bool interrupted = false;            // Ctrl-C: the test was ended and its sandbox removed
};

IsolatedRun RunIsolated(const ValidatorTest& test, RunContext context, int timeLimitSeconds);

// The verdict on a test from how its process ended: its own verdict only when it came whole, with the
// nonce, from a process that then exited cleanly and left nothing running.
[[nodiscard]] Outcome Judge(const TestProcessEnd& end, const std::string& nonce);

}  // namespace travenor::validator
